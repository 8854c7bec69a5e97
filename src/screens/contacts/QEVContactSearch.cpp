/*
 * Searches contacts through an index that is built on the first search and kept until invalidate()
 * is called.
 */
#include "screens/contacts/QEVContactSearch.h"

#include "entity/QEVContactUser.h"

#include <QStringList>

#include <utility>

QList<std::shared_ptr<QEVContactUser>> QEVContactSearch::search(
    const QList<std::shared_ptr<QEVContactUser>>& contacts, const QString& text)
{
    if (!m_indexed) {
        QList<QStringList> keys;
        keys.reserve(contacts.size());
        // Entry n holds the keys of contact n, so positions returned by the index are valid in
        // this list.
        for (const QEVContactUserPtr& contact : std::as_const(contacts))
            keys.append({contact->pinyinName, contact->displayName()});
        m_index.setEntries(keys);
        m_indexed = true;
    }
    QList<std::shared_ptr<QEVContactUser>> found;
    for (const int at : m_index.search(text))
        found.append(contacts.at(at));
    return found;
}
