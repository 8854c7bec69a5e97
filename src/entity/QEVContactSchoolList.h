#pragma once

#include "entity/QEVContactBase.h"

//! Header entry that leads to the teachers of the user's schools.
class QEVContactSchoolList : public QEVContactBase {
public:
    QString name;
    QString displayName() const override { return name; }
};
