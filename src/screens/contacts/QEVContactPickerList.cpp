/*
 * Answers a picker's table questions from two separate stores: the sections for its own table, and
 * the flat list of found contacts for the results table. The searching flag picks the store on
 * each call, so the object keeps no mode of its own.
 */
#include "screens/contacts/QEVContactPickerList.h"

#include "entity/QEVContactUser.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "ui/QEVTableView.h"

#include <utility>

void QEVContactPickerList::setContacts(Contacts contacts)
{
    m_contacts = std::move(contacts);
    // Only the index is marked stale; the found contacts stay as they were until the next
    // search().
    m_search.invalidate();
}

void QEVContactPickerList::clearTicks()
{
    for (const QEVContactSection& section : m_sections) {
        // The tick is stored on the shared contact object itself, so everyone holding that object
        // sees it cleared.
        for (const QEVContactBasePtr& item : section.items)
            item->checked = false;
    }
}

std::shared_ptr<QEVContactUser> QEVContactPickerList::contactAt(bool searching,
                                                                const QEVIndexPath& indexPath) const
{
    // Results form one section, so any other section number has no contact; value() gives null for
    // a row out of range.
    if (searching)
        return indexPath.section == 0 ? m_found.value(indexPath.row) : nullptr;
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    // Section items are held by their base type, so an entry that isn't a QEVContactUser also
    // comes back as null.
    return std::dynamic_pointer_cast<QEVContactUser>(
        m_sections.at(indexPath.section).items.value(indexPath.row));
}

int QEVContactPickerList::numberOfSections(bool searching) const
{
    return searching ? 1 : int(m_sections.size());
}

int QEVContactPickerList::numberOfRows(bool searching, int section) const
{
    if (searching)
        return int(m_found.size());
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).items.size())
                                                       : 0;
}

QStringList QEVContactPickerList::indexTitles(bool searching) const
{
    return searching ? QStringList() : QEVContactSections::indexTitles(m_sections);
}

qreal QEVContactPickerList::headerHeight(bool searching, int section) const
{
    if (searching || section < 0 || section >= m_sections.size())
        return 0;
    return QEVContactHeaderView::heightForHeader();
}

QWidget* QEVContactPickerList::headerView(QEVTableView* tableView, bool searching,
                                          int section) const
{
    // A zero height also stands for a section out of range, so this check is what makes the at()
    // below valid.
    if (headerHeight(searching, section) <= 0)
        return nullptr;
    return QEVContactHeaderView::dequeue(tableView, m_sections.at(section).sectionName);
}
