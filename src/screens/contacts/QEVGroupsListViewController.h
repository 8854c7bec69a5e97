#pragma once

#include "entity/QEVContactBase.h"
#include "ui/QEVIndexPath.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

class QEVContactGroupCustom;
class QEVReplyWait;

//! The public accounts (type 1, "公众号") or the user's custom groups (type 0, "群消息"). An
//! account opens its profile, a group its members; custom groups delete by swiping, once the
//! server confirms.
class QEVGroupsListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kTitleCellId[] = "QEVContactsTitleCell";
    static constexpr int kRowHeight = 55;
    static constexpr int kDeleteAlertTag = 1001;

    QEVGroupsListViewController(const QList<QEVContactBasePtr>& groupList, int groupListType,
                                QWidget* parent = nullptr);
    ~QEVGroupsListViewController() override;

    const QList<QEVContactBasePtr>& groupList() const { return m_groupList; }
    int groupListType() const { return m_groupListType; }
    QEVIndexPath currentIndexPath() const { return m_currentIndexPath; }

    //! A plain table as large as the screen.
    QEVTableView* table() override;
    //! Closes a swiped row before the screen leaves.
    void goBack() override;
    //! Takes the model's groups, in the model's order, after a deletion.
    void deleteGroupNotify();
    //! Asks the server to delete the group the confirmation was opened for, if the address book
    //! still holds that same group.
    void deleteGroup(const std::shared_ptr<QEVContactGroupCustom>& group);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    bool canEditRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void commitEditingStyle(QEVTableView* tableView, QEVTableViewCellEditingStyle style,
                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QEVContactBasePtr> m_groupList;
    int m_groupListType;
    QEVIndexPath m_currentIndexPath;
    QPointer<QEVTableView> m_table;
    //! A group's deletion waits for the service's answer.
    QEVReplyWait* m_deleteWait = nullptr;
};
