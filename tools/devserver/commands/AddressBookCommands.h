#pragma once

#include "network/QEVMessagePacket.h"

#include <QtGlobal>

namespace falen::devserver {

class DevCommandTable;

//! The parent address book (0x1211 -> 0x1212) with its acknowledgement (0x1205), the class
//! boards (0x4101), the board notices (0x412B, 0x4129) and the notification time window
//! (0x211D, 0x2120).
void registerAddressBookCommands(DevCommandTable& table);

class DevTcpService;

//! Pushes 0x1224 to every open connection of `ownerId`: the record of `contactId` as a change of
//! the owner's address book (a new friend, say).
void pushContactChange(DevTcpService& service, qint64 ownerId, qint64 contactId);

//! A board notice push (0x4127 or 0x4128) for one user: kept until the user acknowledges it by
//! `ackId` (the topic id, or the new comment's id), pushed at once when the user is connected,
//! pulled (0x412B) otherwise.
void deliverBoardNotice(DevTcpService& service, qint64 userId, const QEVMessagePacket& push,
                        qint64 ackId);

} // namespace falen::devserver
