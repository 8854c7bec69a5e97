/*
 * Construction sets groupType to 0, the value that marks a class group.
 */
#pragma once

#include "entity/QEVContactGroup.h"

//! A class group.
class QEVContactGroupClass : public QEVContactGroup {
public:
    QEVContactGroupClass() { groupType = 0; }
};
