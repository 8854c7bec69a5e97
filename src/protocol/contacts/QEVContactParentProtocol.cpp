/*
 * Packs the two request bytes and reads the reply as four lists laid end to end. The list readers
 * are static and need just the packet, and the teacher-side download calls them for the tail of
 * its own reply, so a change to one of them alters both formats.
 */
#include "protocol/contacts/QEVContactParentProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

void QEVContactParentProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(synType);
    packet.appendByte(bPush);
}

void QEVContactParentProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        // A list is assigned only after it is read whole: a body that ends inside parents keeps
        // teachers and leaves the other three members untouched.
        teachers = teachersWithPacket(packet);
        parents = parentsWithPacket(packet);
        pubAccounts = pubAccountsWithPacket(packet);
        delContactIds = delContactIdsWithPacket(packet);
    });
}

QList<QEVContactParentProtocolTeacher> QEVContactParentProtocol::teachersWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactParentProtocolTeacher>(packet);
}

QList<QEVContactParentProtocolParent> QEVContactParentProtocol::parentsWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactParentProtocolParent>(packet);
}

QList<QEVContactParentProtocolPubAccount> QEVContactParentProtocol::pubAccountsWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactParentProtocolPubAccount>(packet);
}

QList<qint64> QEVContactParentProtocol::delContactIdsWithPacket(QEVMessagePacket& packet)
{
    // Swaps a missing value for an empty list, so that delContactIds is left absent only when the
    // list was not read.
    return readLongList(packet).value_or(QList<qint64>());
}
