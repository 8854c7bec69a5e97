/*
 * Connects the two tables of a contact picker to one QEVContactPickerList. Every list question
 * first passes through isSearchTable(), whose answer becomes the list's searching flag. A subclass
 * calls makeSearch() to get the results table; until then each table counts as the screen's own.
 */
#include "screens/contacts/QEVContactPickerViewController.h"

#include "ui/QEVSearchBar.h"
#include "ui/QEVTableView.h"

QEVContactPickerViewController::QEVContactPickerViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
}

QEVContactPickerViewController::~QEVContactPickerViewController()
{
    // The results table outlives the screen for a moment: it asks this screen nothing more.
    if (m_searchController) {
        // The controller is held by a QPointer, so this block is skipped if it was never made or
        // is already gone. All three links point back to this object and are cut while it is still
        // whole.
        QEVTableView* results = m_searchController->searchResultsTableView();
        results->setDataSource(nullptr);
        results->setDelegate(nullptr);
        m_searchController->setDelegate(nullptr);
    }
}

QEVTableView* QEVContactPickerViewController::makeSearch(QEVSearchBar* bar)
{
    m_searchController = new QEVSearchDisplayController(bar, this);
    m_searchController->setDelegate(this);
    // The same screen serves as data source and delegate for both tables, which is why the
    // callbacks must compare the table they are given.
    m_searchController->setSearchResultsDataSource(this);
    m_searchController->setSearchResultsDelegate(this);
    QEVTableView* results = m_searchController->searchResultsTableView();
    results->setRowHeight(kRowHeight);
    return results;
}

bool QEVContactPickerViewController::isSearchTable(const QEVTableView* tableView) const
{
    // A null table is never the results table, even if the controller returned null for its own.
    return tableView && m_searchController
        && tableView == m_searchController->searchResultsTableView();
}

int QEVContactPickerViewController::numberOfSectionsInTableView(QEVTableView* tableView)
{
    return m_list.numberOfSections(isSearchTable(tableView));
}

int QEVContactPickerViewController::numberOfRowsInSection(QEVTableView* tableView, int section)
{
    return m_list.numberOfRows(isSearchTable(tableView), section);
}

QStringList QEVContactPickerViewController::sectionIndexTitlesForTableView(QEVTableView* tableView)
{
    return m_list.indexTitles(isSearchTable(tableView));
}

int QEVContactPickerViewController::sectionForSectionIndexTitle(QEVTableView*, const QString&,
                                                                int index)
{
    // Title positions are used directly as section numbers, so the side index must keep one title
    // per section, in section order.
    return index;
}

qreal QEVContactPickerViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

qreal QEVContactPickerViewController::heightForHeaderInSection(QEVTableView* tableView,
                                                               int section)
{
    return m_list.headerHeight(isSearchTable(tableView), section);
}

QWidget* QEVContactPickerViewController::viewForHeaderInSection(QEVTableView* tableView,
                                                                int section)
{
    return m_list.headerView(tableView, isSearchTable(tableView), section);
}
