#pragma once

#include "model/models/QEVContactSections.h"
#include "screens/contacts/QEVContactSearch.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <utility>

class QEVContactUser;
class QEVTableView;
class QWidget;
struct QEVIndexPath;

//! What a contact picker lists: its contacts, their letter (and fixed) sections and the contacts
//! the last search found. A picker shows the sections in its own table and the found contacts in
//! the search's results table; `searching` tells which of the two asks.
class QEVContactPickerList {
public:
    using Contacts = QList<std::shared_ptr<QEVContactUser>>;

    const Contacts& contacts() const { return m_contacts; }
    const QList<QEVContactSection>& sections() const { return m_sections; }
    const Contacts& found() const { return m_found; }

    //! New contacts: the next search indexes them afresh. The sections stay until replaced.
    void setContacts(Contacts contacts);
    void setSections(QList<QEVContactSection> sections) { m_sections = std::move(sections); }
    //! Unticks every contact the sections show.
    void clearTicks();
    //! The contacts the text matches, in list order, become the found ones.
    void search(const QString& text) { m_found = m_search.search(m_contacts, text); }

    //! The contact a row shows, or null for a row out of range.
    std::shared_ptr<QEVContactUser> contactAt(bool searching, const QEVIndexPath& indexPath) const;
    int numberOfSections(bool searching) const;
    int numberOfRows(bool searching, int section) const;
    //! The side index of the sections; none over the results.
    QStringList indexTitles(bool searching) const;
    //! A section's title bar: none over the results or out of range.
    qreal headerHeight(bool searching, int section) const;
    QWidget* headerView(QEVTableView* tableView, bool searching, int section) const;

private:
    Contacts m_contacts;
    QList<QEVContactSection> m_sections;
    Contacts m_found;
    QEVContactSearch m_search;
};
