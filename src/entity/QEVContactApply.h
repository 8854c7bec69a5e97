#pragma once

#include "entity/QEVContactBase.h"

//! The friend-request entry of the address book.
class QEVContactApply : public QEVContactBase {
public:
    QString name;
    QString displayName() const override { return name; }
};
