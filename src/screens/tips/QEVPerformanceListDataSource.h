#pragma once

#include "screens/tips/QEVTipsDataSource.h"

//! The performance list's rows: role 1 shows the sender rows, any other role the receiver rows.
class QEVPerformanceListDataSource : public QEVTipsDataSource {
public:
    static constexpr qint8 kSenderRole = 1;

    QEVPerformanceListDataSource(qint8 role, const QEVTipsModel& model)
        : QEVTipsDataSource(role == kSenderRole ? QEVTipsRowKind::TeacherPerformance
                                                : QEVTipsRowKind::ParentPerformance,
                            model)
        , m_role(role) {}
    qint8 role() const { return m_role; }

private:
    qint8 m_role;
};
