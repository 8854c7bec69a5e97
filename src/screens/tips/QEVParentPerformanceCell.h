#pragma once

#include "screens/tips/QEVTipsCell.h"

//! A received performance note: who gave it, the flower or leaf, the comment.
class QEVParentPerformanceCell : public QEVTipsCell {
    Q_OBJECT
public:
    static QString cellReuseIdentifier() { return QStringLiteral("ParentPerformanceCell"); }
    static qreal heightForCellWithObj(const QEVMessage& tip, qreal width) {
        return QEVTipsCell::heightForCellWithObj(QEVTipsRowKind::ParentPerformance, tip, width);
    }

    explicit QEVParentPerformanceCell(QWidget* parent = nullptr)
        : QEVTipsCell(QEVTipsRowKind::ParentPerformance, cellReuseIdentifier(), parent) {}
};
