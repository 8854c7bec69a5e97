#pragma once

#include "model/models/QEVModel.h"

#include <QList>

#include <memory>

struct QEVForum;

//! The signed-in user's class boards, one shared instance. Created at launch after the settings
//! record opened the user's database, from which it reads the boards; every board list the
//! server sends replaces them, in memory and in the store.
class QEVForumModel : public QEVModel {
    Q_OBJECT
public:
    using ForumList = QList<std::shared_ptr<QEVForum>>;

    static QEVForumModel* shareForumModel();
    //! Test-only: drops the instance; the next shareForumModel() reads the store again.
    static void resetForTesting();
    ~QEVForumModel() override;

    //! The boards in the store's order (the order of the last board list). The model replaces
    //! the whole list, never a record in it, so readers may keep the records they hold.
    const ForumList& forumArray() const { return m_forumArray; }

    //! Connected: asks the server for the board list (the answer arrives as QEVNotifyForumList).
    //! Otherwise the boards are read from the store at once.
    void requestForums();
    //! Reads every stored board and announces the list.
    void fetchFormsFromLocalDB();
    //! A board list from the server: kept, and stored in place of the stored boards.
    void responesForums(const ForumList& forums);
    //! The server refused the board list: the list stays, except an empty one (a sign-out
    //! emptied it), which reads the signed-in account's stored boards.
    void forumListRefused();
    //! Sign-out: the list is emptied and observers are told, so that nothing shows the previous
    //! account's boards.
    void logout();

Q_SIGNALS:
    //! The list was loaded or replaced.
    void didReceiveForumArray(QEVForumModel* model, const QEVForumModel::ForumList& forumArray);

private:
    QEVForumModel();
    ForumList m_forumArray;
};
