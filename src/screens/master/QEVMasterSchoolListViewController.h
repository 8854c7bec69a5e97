/*
 * Declares a table page that holds its schools as shared pointers and hands its result to a single
 * callback. The owner sets the schools and the callback first and then shows the page inside a
 * navigation stack, without which a tap does nothing.
 */
#pragma once

#include "screens/master/QEVMasterReceiverSelection.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QEVMasterContactSchool;

//! The school chooser of an administrator with two or more schools ("选择学校"): a school pushes
//! its receivers; their confirmed choice comes back with the school's id.
class QEVMasterSchoolListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    using ItemList = QList<QEVMasterReceiverSelection::Item>;

    explicit QEVMasterSchoolListViewController(QWidget* parent = nullptr);
    ~QEVMasterSchoolListViewController() override;

    // Only stores the list; rows already on screen stay as they are until the table reloads.
    void setMasterShcools(const QList<std::shared_ptr<QEVMasterContactSchool>>& schools)
    {
        m_masterShcools = schools;
    }
    const QList<std::shared_ptr<QEVMasterContactSchool>>& masterShcools() const
    {
        return m_masterShcools;
    }
    // May stay empty, in which case a confirmed choice is dropped. It is copied when a row is
    // tapped, so it must be set before then.
    std::function<void(const ItemList&, qint64 schoolId)> selectedReceivedUserCompletion;

    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<std::shared_ptr<QEVMasterContactSchool>> m_masterShcools;
    // Null until table() first runs, and null again if the table is deleted elsewhere.
    QPointer<QEVTableView> m_table;
};
