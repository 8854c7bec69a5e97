#pragma once

#include "network/QEVMessagePacket.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace SQLite {
class Database;
}

namespace falen::devserver {

class DevCommandTable;
class DevStore;

//! The parent address book (0x1211 -> 0x1212) with its acknowledgement (0x1205), the board
//! notices (0x412B, 0x4129) and the notification time window (0x211D, 0x2120).
void registerAddressBookCommands(DevCommandTable& table);

class DevTcpService;

//! The relation id of `contactId` in the address book of `ownerId`: the owner's id times 10^8
//! plus the contact's.
qint64 contactRelationId(qint64 ownerId, qint64 contactId);
//! The tables of the address books: friend requests, accepted friendships, removed contacts and
//! remark names.
void ensureAddressBookSchema(SQLite::Database& db);
//! Whether the owner's address book lists the person as a friend (a class-mate or an accepted
//! request, not removed).
bool holdsAsFriend(SQLite::Database& db, qint64 ownerId, qint64 contactId);
//! Pushes 0x1224 to every open connection of `ownerId`: the record of `contactId` as the owner's
//! address book now holds it (a request, a new friend); nothing when it holds none. The change
//! is kept until the owner acknowledges it (0x1205), so an owner away gets it with the next
//! download.
void pushContactChange(DevTcpService& service, qint64 ownerId, qint64 contactId);

//! Whether the owner's address book changed since the owner's last download: changes the owner
//! has not acknowledged. The fixture's changes for the owner happen here, at the first sign-in
//! after a download.
bool addressBookChanged(SQLite::Database& db, qint64 ownerId);
//! Keeps the fixture's "addressBookChanges": [{"owner", "added": [ids], "renamed": [{"userId",
//! "name"}], "removed": [ids]}], the changes each owner finds at the first sign-in after a
//! download. A kept state that has downloads keeps its own.
bool seedAddressBookChangesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

//! A board notice push (0x4127 or 0x4128) for one user: kept until the user acknowledges it by
//! `ackId` (the topic id, or the new comment's id), pushed at once when the user is connected,
//! pulled (0x412B) otherwise.
void deliverBoardNotice(DevTcpService& service, qint64 userId, const QEVMessagePacket& push,
                        qint64 ackId);

} // namespace falen::devserver
