/*
 * Holds three switches that travel together, so a caller changing one must fill in the other two
 * as well.
 */
#pragma once

#include "protocol/common/QEVProtocol.h"

//! Privacy switches (0x1235 -> 0x1236, result only).
class QEVUserPrivacyProtocol : public QEVProtocol {
public:
    bool bAddFriendCheck = false;
    bool bSearchPhoneCheck = false;
    bool bTeacherPhoneShow = false;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
