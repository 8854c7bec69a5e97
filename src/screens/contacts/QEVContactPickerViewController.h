#pragma once

#include "screens/contacts/QEVContactPickerList.h"
#include "ui/QEVSearchDisplayController.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVSearchBar;

//! A contact picker's screen: its contacts under their sections with a side index in its own
//! table, and what a search finds in the search's results table, rows 55 high. Which row shows a
//! contact and what a tap does is the subclass's.
class QEVContactPickerViewController : public QEVTableViewController,
                                       public QEVSearchDisplayDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;

    explicit QEVContactPickerViewController(QWidget* parent = nullptr);
    ~QEVContactPickerViewController() override;

    QEVSearchDisplayController* searchController() const { return m_searchController; }
    const QList<QEVContactSection>& sections() const { return m_list.sections(); }
    const QEVContactPickerList::Contacts& searchedDisplayList() const { return m_list.found(); }

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QStringList sectionIndexTitlesForTableView(QEVTableView* tableView) override;
    int sectionForSectionIndexTitle(QEVTableView* tableView, const QString& title,
                                    int index) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;

protected:
    //! The search over `bar`, this screen answering for its results; gives the results table.
    QEVTableView* makeSearch(QEVSearchBar* bar);
    //! The results table asks, not the screen's own.
    bool isSearchTable(const QEVTableView* tableView) const;

    QEVContactPickerList m_list;
    QPointer<QEVSearchDisplayController> m_searchController;
};
