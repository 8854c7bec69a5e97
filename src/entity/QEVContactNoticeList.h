#pragma once

#include "entity/QEVContactGroupCustom.h"

//! Header entry of the address book that leads to the custom groups; its caption is groupName.
class QEVContactNoticeList : public QEVContactGroupCustom {};
