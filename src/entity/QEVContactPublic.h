#pragma once

#include "entity/QEVContactUser.h"

//! A public account.
class QEVContactPublic : public QEVContactUser {
public:
    bool isVisiable = false;
};
