#pragma once

#include "ui/QEVSearchIndex.h"

#include <QList>
#include <QString>

#include <memory>

class QEVContactUser;

//! A picker's search of its contacts by pinyin and shown name. The contacts are indexed at the
//! first search after they change, not at every keystroke.
class QEVContactSearch {
public:
    //! The list changed: the next search indexes it afresh.
    void invalidate() { m_indexed = false; }
    //! The contacts the text matches, in list order. `contacts` is the list indexed last unless
    //! invalidate() came in between.
    QList<std::shared_ptr<QEVContactUser>> search(
        const QList<std::shared_ptr<QEVContactUser>>& contacts, const QString& text);

private:
    QEVSearchIndex m_index;
    bool m_indexed = false;
};
