#pragma once

#include <QList>
#include <QObject>

#include <memory>

struct QEVForum;

//! The signed-in user's class boards, one shared instance. Created at launch after the settings
//! record opened the user's database, from which it reads the boards.
class QEVForumModel : public QObject {
    Q_OBJECT
public:
    static QEVForumModel* shareForumModel();
    //! Test-only: drops the instance; the next shareForumModel() reads the store again.
    static void resetForTesting();

    //! The boards in the order loaded.
    const QList<std::shared_ptr<QEVForum>>& forumArray() const { return m_forumArray; }

private:
    QEVForumModel();
    QList<std::shared_ptr<QEVForum>> m_forumArray;
};
