#pragma once

#include "screens/tips/QEVTipsCell.h"

//! A class notice or a homework: the sender, the time and the text as sent.
class QEVHomeWorkCell : public QEVTipsCell {
    Q_OBJECT
public:
    //! "HomeWorkCell", for both lists.
    static QString cellReuseIdentifier() { return QStringLiteral("HomeWorkCell"); }
    static qreal heightForCellWithObj(const QEVMessage& tip, qreal width) {
        return QEVTipsCell::heightForCellWithObj(QEVTipsRowKind::Notice, tip, width);
    }

    explicit QEVHomeWorkCell(QWidget* parent = nullptr)
        : QEVTipsCell(QEVTipsRowKind::Notice, cellReuseIdentifier(), parent) {}
};
