#pragma once

#include "entity/QEVContactGroup.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class QEVSelectGroupsViewController;

//! The receiver chooser for mass messages ("发布消息"): a row leading to the multi-select
//! recipient picker, and the class and custom groups with check marks; the checked groups show
//! as chips in the footer strip, whose confirm opens the chat for them on the main shell's
//! selected tab. Shown as the root of a presented stack of its own.
class QEVMessageSelectContactGroupViewController : public QEVTableViewController {
    Q_OBJECT
public:
    using GroupList = std::shared_ptr<QList<QEVContactGroupPtr>>;
    static constexpr int kRowHeight = 44;
    static constexpr int kTitleRows = 2;

    //! Clears every selection mark of the address book and takes its groups as they are now.
    explicit QEVMessageSelectContactGroupViewController(QWidget* parent = nullptr);
    ~QEVMessageSelectContactGroupViewController() override;

    //! "name(n人)".
    static QString groupTitle(const QEVContactGroup& group);

    QEVTableView* table() override;
    QEVSelectGroupsViewController* selectGroupsViewController();
    const QList<QEVContactGroupPtr>& groupArray() const { return m_groupArray; }
    const GroupList& selectedGroups() const { return m_selectedGroups; }

    void clearSelectedGroupsAndPushToSelectUserVC();
    void updateUIWithCancelSelectedGroup(const QEVContactGroupPtr& group);
    void doConfirmNormal();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QEVTableViewCell* titleCellWithIconName(const QString& iconName, const QString& title);
    void clearCheckedGroups();

    QList<QEVContactGroupPtr> m_groupArray;
    GroupList m_selectedGroups;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_footerView;
    QPointer<QEVSelectGroupsViewController> m_selectGroupsViewController;
};
