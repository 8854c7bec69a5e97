#pragma once

#include "screens/master/QEVMasterReceiverSelection.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QEVMasterContactSchool;
class QEVMasterSelectedReceiveUserViewController;

//! The receivers of one school for an administrator notice ("选择接收人"): the school as a
//! foldable section with a three-state check, class rows with their people below. "确定" closes
//! the picker and hands the chosen list back once it has closed.
class QEVMasterNoticeReceivedUsersViewController : public QEVTableViewController {
    Q_OBJECT
public:
    using ItemList = QList<QEVMasterReceiverSelection::Item>;

    //! Clears every mark of the address book.
    explicit QEVMasterNoticeReceivedUsersViewController(QWidget* parent = nullptr);
    ~QEVMasterNoticeReceivedUsersViewController() override;

    //! The school offered; none when the administrator has no school.
    void setSchool(std::shared_ptr<QEVMasterContactSchool> school) { m_school = std::move(school); }
    const std::shared_ptr<QEVMasterContactSchool>& school() const { return m_school; }
    std::function<void(const ItemList&)> selectedReceivedUserCompletion;

    const ItemList& selectedGroups() const { return m_selectedGroups; }
    bool isSectionOpen() const { return m_sectionOpen; }

    //! The school header's tap: folds or unfolds the classes.
    void toggleSection();
    //! The school's check turned to `state`.
    void schoolCheckChanged(quint64 state);
    //! The check of class `index` turned to `state`.
    void classCheckChanged(int index, quint64 state);
    //! Person `userIndex` of class `classIndex` tapped.
    void userTapped(int classIndex, int userIndex);
    void confirmSelected();

    //! The bottom bar with the chosen-receivers strip, made on first request.
    QWidget* footerView();
    QEVMasterSelectedReceiveUserViewController* selectedReceiveUserViewController();

    QEVTableView* table() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<std::shared_ptr<QEVMasterContactClass>> classes() const;
    //! Works the school's state out again, rebuilds the chosen list and reloads.
    void selectionChanged();
    void doMasterConfirmNormal();
    void cancelSelectedClass(const std::shared_ptr<QEVMasterContactClass>& cls);

    std::shared_ptr<QEVMasterContactSchool> m_school;
    ItemList m_selectedGroups;
    bool m_sectionOpen = false;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_footerView;
    QPointer<QEVMasterSelectedReceiveUserViewController> m_strip;
};
