#pragma once

#include "entity/QEVContactBase.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

//! One section of a contact list as the list screens show it: the header title (empty for a
//! section without header), the rows (the model's shared entries) and, on a fixed section only,
//! its own index-bar title.
struct QEVContactSection {
    QString sectionName;
    QList<QEVContactBasePtr> items;
    //! Set on fixed sections ("师", "班", or empty on an untitled one); letter sections have none
    //! and use sectionName in the index.
    std::optional<QString> sectionIndex;

    //! The title this section adds to the index bar; empty when it adds none.
    QString indexTitle() const { return sectionIndex.value_or(sectionName); }
};

//! The letter filing of every contact list: entries under the upper-cased first letter of their
//! pinyin sort key, anything that is not "A" to "Z" or "#" under the list's catch-all key ("#"
//! in the address book and the pickers, "*" in group members and school lists); keys in plain
//! string order, entries of a key by sort key, equal sort keys in the order given.
class QEVContactSections {
public:
    //! The key a sort key files under.
    static QChar letterKey(const QString& pinyinName, QChar catchAll);

    //! The positions of `sortKeys` in filing order, and where each key's run ends. Every key is
    //! made once before sorting; the comparison reads the sort keys only.
    struct Filing {
        QList<int> order;
        QList<QChar> keys;
        //! runEnds[i]: one past the last position in `order` of keys[i].
        QList<int> runEnds;
    };
    static Filing file(const QList<const QString*>& sortKeys, QChar catchAll);
    //! Appends a section per key of the filing; `entryAt(i)` is the entry at position i of the
    //! filed sort keys.
    template <typename EntryAt>
    static void appendLetterSections(QList<QEVContactSection>& sections, const Filing& filing,
                                     const EntryAt& entryAt);

    //! Letter sections of the entries (anything with a `pinyinName`), one per key present.
    template <typename Ptr>
    static QList<QEVContactSection> letterSections(const QList<Ptr>& entries, QChar catchAll);

    //! The entries in filing order as one list.
    template <typename Ptr> static QList<Ptr> sorted(const QList<Ptr>& entries, QChar catchAll);

    //! Walks the entries in their order: `fixedSectionOf` names the fixed section an entry
    //! belongs to (an index into `fixed`), or -1 to file it under its letter. The fixed sections
    //! come first, in the order given and keeping the entries' order, also when left empty;
    //! then the letter sections.
    template <typename Ptr>
    static QList<QEVContactSection>
    build(const QList<Ptr>& entries, QList<QEVContactSection> fixed,
          const std::function<int(const Ptr&)>& fixedSectionOf, QChar catchAll);

    //! The index bar of the sections: each section's index title, skipping empty ones.
    static QStringList indexTitles(const QList<QEVContactSection>& sections);

private:
    template <typename Ptr> static QList<const QString*> sortKeysOf(const QList<Ptr>& entries)
    {
        QList<const QString*> keys;
        keys.reserve(entries.size());
        for (const Ptr& entry : entries)
            keys.append(&entry->pinyinName);
        return keys;
    }
};

template <typename Ptr>
QList<QEVContactSection> QEVContactSections::letterSections(const QList<Ptr>& entries,
                                                           QChar catchAll)
{
    const Filing filing = file(sortKeysOf(entries), catchAll);
    QList<QEVContactSection> sections;
    sections.reserve(filing.keys.size());
    appendLetterSections(sections, filing, [&](int i) { return entries.at(i); });
    return sections;
}

template <typename EntryAt>
void QEVContactSections::appendLetterSections(QList<QEVContactSection>& sections,
                                              const Filing& filing, const EntryAt& entryAt)
{
    int begin = 0;
    for (int run = 0; run < filing.keys.size(); ++run) {
        QEVContactSection section;
        section.sectionName = QString(filing.keys.at(run));
        const int end = filing.runEnds.at(run);
        section.items.reserve(end - begin);
        for (int at = begin; at < end; ++at)
            section.items.append(entryAt(filing.order.at(at)));
        sections.append(std::move(section));
        begin = end;
    }
}

template <typename Ptr>
QList<Ptr> QEVContactSections::sorted(const QList<Ptr>& entries, QChar catchAll)
{
    const Filing filing = file(sortKeysOf(entries), catchAll);
    QList<Ptr> out;
    out.reserve(entries.size());
    for (const int at : filing.order)
        out.append(entries.at(at));
    return out;
}

template <typename Ptr>
QList<QEVContactSection>
QEVContactSections::build(const QList<Ptr>& entries, QList<QEVContactSection> fixed,
                          const std::function<int(const Ptr&)>& fixedSectionOf, QChar catchAll)
{
    QList<Ptr> lettered;
    lettered.reserve(entries.size());
    for (const Ptr& entry : entries) {
        const int section = fixedSectionOf(entry);
        if (section >= 0 && section < fixed.size())
            fixed[section].items.append(entry);
        else
            lettered.append(entry);
    }
    fixed.append(letterSections(lettered, catchAll));
    return fixed;
}
