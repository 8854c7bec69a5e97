/*
 * Writes each switch as a byte of 1 or 0, in the order the profile reply lists them.
 */
#include "protocol/settings/QEVUserPrivacyProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

void QEVUserPrivacyProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(bAddFriendCheck ? 1 : 0);
    packet.appendByte(bSearchPhoneCheck ? 1 : 0);
    packet.appendByte(bTeacherPhoneShow ? 1 : 0);
}
