#pragma once

#include "entity/QEVContactGroupCustom.h"

//! Header entry of the address book that leads to the public accounts; its caption is groupName.
class QEVContactPublicList : public QEVContactGroupCustom {};
