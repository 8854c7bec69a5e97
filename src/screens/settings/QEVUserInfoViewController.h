#pragma once

#include "ui/QEVTableViewController.h"

#include <QDateTime>

class QEVAvatarChanger;
class QEVImageView;
class QEVReplyWait;

//! "我的信息": the own avatar, name, teaching information and personal signature. Changes go to
//! the server, and the record takes them when the server confirms; a sex or birthday that could
//! not be sent or was not answered is said so.
class QEVUserInfoViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! Action-sheet tag of the sex choice.
    static constexpr int kSexSheetTag = 1003;

    explicit QEVUserInfoViewController(QWidget* parent = nullptr);
    ~QEVUserInfoViewController() override;

    QEVAvatarChanger* avatarChanger() const { return m_avatarChanger; }
    //! The sex and birthday last sent; 0 and an invalid date while none was.
    qint8 sex() const { return m_sex; }
    QDateTime date() const { return m_date; }

    void goModifyAvatar();
    void goModifyName();
    void goTeachInfoPage();
    void goModifySign();
    //! The sheet "选择性别": "男" sends 1, "女" sends 2.
    void goModifySex();
    //! The date sheet, no later than today; the picked day is sent as "yyyy-MM-dd".
    void goModifyBrithday();

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 3; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

private:
    void reloadIfLoaded();
    void modifyBrithdayNofify();
    void modifySexNofify();

    QEVAvatarChanger* m_avatarChanger;
    qint8 m_sex = 0;
    QDateTime m_date;
    //! The last sex or birthday sent, until the service answers it.
    QEVReplyWait* m_saveWait = nullptr;
};
