/*
 * Marks the inherited contact group as a class group, groupType 0.
 */
#pragma once

#include "model/entity/QEVContactGroup.h"

//! A class group.
class QEVContactGroupClass : public QEVContactGroup {
public:
    QEVContactGroupClass() { groupType = 0; }
};
