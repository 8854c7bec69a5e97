#pragma once

#include "screens/tips/QEVTipsDataSource.h"

//! The class-notice list's rows; the same rows as the homework.
class QEVNoticeDataSource : public QEVTipsDataSource {
public:
    explicit QEVNoticeDataSource(const QEVTipsModel& model)
        : QEVTipsDataSource(QEVTipsRowKind::Notice, model) {}
};
