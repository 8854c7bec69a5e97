/*
 * Shows one table row for each entry of a school list that is fixed at construction. The table is
 * created on first use and follows the size of the screen widget; a tap records the school as the
 * current contact before the next screen opens.
 */
#pragma once

#include "entity/QEVContactSchool.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

//! The schools of the address book ("同校教师"); a school opens its teacher list.
class QEVSchoolListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;

    explicit QEVSchoolListViewController(const QList<QEVContactSchoolPtr>& schoolList,
                                         QWidget* parent = nullptr);

    const QList<QEVContactSchoolPtr>& schoolList() const { return m_schoolList; }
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
    QList<QEVContactSchoolPtr> m_schoolList;
    // Turns null if the table widget is destroyed, which makes table() build a new one.
    QPointer<QEVTableView> m_table;
};
