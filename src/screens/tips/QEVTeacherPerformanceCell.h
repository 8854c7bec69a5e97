#pragma once

#include "screens/tips/QEVTipsCell.h"

//! A sent performance note: the flower or leaf and the whole sentence. No screen of this
//! edition shows it.
class QEVTeacherPerformanceCell : public QEVTipsCell {
    Q_OBJECT
public:
    //! 21 characters, one short of the class name; kept so.
    static QString cellReuseIdentifier() { return QStringLiteral("TeacherPerformanceCel"); }
    static qreal heightForCellWithObj(const QEVMessage& tip, qreal width) {
        return QEVTipsCell::heightForCellWithObj(QEVTipsRowKind::TeacherPerformance, tip, width);
    }

    explicit QEVTeacherPerformanceCell(QWidget* parent = nullptr)
        : QEVTipsCell(QEVTipsRowKind::TeacherPerformance, cellReuseIdentifier(), parent) {}
};
