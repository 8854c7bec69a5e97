#pragma once

#include <QList>
#include <QString>
#include <QStringList>

//! The texts a list can be searched by, folded once when the list is set, so that each
//! keystroke only folds the query: an entry matches when one of its keys contains the query,
//! ignoring case and diacritics ("Zhāng" is found by "zhang", "LI" by "li").
class QEVSearchIndex {
public:
    //! The text without case and diacritics: decomposed, combining marks dropped, case-folded.
    static QString fold(const QString& text);

    //! Replaces the entries; keys[i] are the texts of entry i.
    void setEntries(const QList<QStringList>& keys);
    int size() const { return m_entries; }
    //! The positions of the entries a query matches, in entry order; none for an empty query.
    QList<int> search(const QString& query) const;

private:
    //! Every folded key with the position of its entry, in entry order.
    QStringList m_folded;
    QList<int> m_owner;
    int m_entries = 0;
};
