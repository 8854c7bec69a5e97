/*
 * Fixes the row kind to Notice and leaves the rest to the base class.
 */
#pragma once

#include "screens/tips/QEVTipsDataSource.h"

//! The homework list's rows.
class QEVHomeWorkDataSource : public QEVTipsDataSource {
public:
    explicit QEVHomeWorkDataSource(const QEVTipsModel& model)
        : QEVTipsDataSource(QEVTipsRowKind::Notice, model) {}
};
