#pragma once

#include "screens/tips/QEVTipsRowLayout.h"
#include "ui/QEVTableView.h"

#include <QHash>
#include <QList>

#include <memory>

class QEVMessage;
class QEVTipsModel;

//! Rows of a tips list from the model's own list, newest first: what the model adds shows at the
//! next reload. Heights are kept per tip and width, so a reload after one new tip measures one
//! row.
class QEVTipsDataSource : public QEVTableViewDataSource {
public:
    QEVTipsDataSource(QEVTipsRowKind kind, const QEVTipsModel& model);
    ~QEVTipsDataSource() override;

    QEVTipsRowKind kind() const { return m_kind; }
    //! The model's list itself.
    const QList<std::shared_ptr<QEVMessage>>& messageArray() const;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    //! A row of the kind's class, dequeued by its identifier (the screen registered it).
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    //! The height of the row at `width`.
    qreal heightForRowAtIndexPath(const QEVIndexPath& indexPath, qreal width);
    //! The identifier rows of the kind are registered under.
    static QString reuseIdentifierFor(QEVTipsRowKind kind);

private:
    struct Measured {
        std::weak_ptr<QEVMessage> tip;
        qreal width = 0;
        QString name;
        qreal height = 0;
    };
    QEVTipsRowKind m_kind;
    const QEVTipsModel& m_model;
    QHash<const QEVMessage*, Measured> m_heights;
};
