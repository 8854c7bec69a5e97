/*
 * Packs the two request bytes and reads a reply of seven lists. Classes, groups and schools go
 * through this class's own readers; the remaining four form the same tail as the parent-side
 * download and go through that class's static readers. The order of the calls is the wire format.
 */
#include "protocol/contacts/QEVContactTeacherProtocol.h"

#include "protocol/common/QEVCodecSupport.h"
#include "protocol/contacts/QEVContactParentProtocol.h"

using namespace falen::codec;

void QEVContactTeacherProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(synType);
    // Goes out as exactly 1 or 0, while the parent-side request sends its bPush byte unchanged.
    packet.appendByte(bPush ? 1 : 0);
}

void QEVContactTeacherProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        // If the body ends inside schools, classes and groups are kept, and schools and the four
        // lists after it stay unset on a fresh object.
        classes = classesWithPacket(packet);
        groups = groupsWithPacket(packet);
        schools = schoolsWithPacket(packet);
        teachers = QEVContactParentProtocol::teachersWithPacket(packet);
        parents = QEVContactParentProtocol::parentsWithPacket(packet);
        pubAccounts = QEVContactParentProtocol::pubAccountsWithPacket(packet);
        delContactIds = QEVContactParentProtocol::delContactIdsWithPacket(packet);
    });
}

QList<QEVContactTeacherProtocolClass> QEVContactTeacherProtocol::classesWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactTeacherProtocolClass>(packet);
}

QList<QEVContactTeacherProtocolGroup> QEVContactTeacherProtocol::groupsWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactTeacherProtocolGroup>(packet);
}

QList<QEVContactTeacherProtocolSchool> QEVContactTeacherProtocol::schoolsWithPacket(
    QEVMessagePacket& packet)
{
    return readCountedRecords<QEVContactTeacherProtocolSchool>(packet);
}
