#pragma once

#include "entity/QEVContactGroup.h"

//! A group the user made.
class QEVContactGroupCustom : public QEVContactGroup {
public:
    QEVContactGroupCustom() { groupType = 1; }
};

using QEVContactGroupCustomPtr = std::shared_ptr<QEVContactGroupCustom>;
