/*
 * Sends a group type byte and reads the reply as a tree of schools, their classes and the people
 * in each class. Each school and class reads its own fields, then a 32-bit count, and lets
 * readRecords run the reader of the level below, so the tree is consumed depth first in a single
 * pass.
 */
#include "protocol/contacts/QEVMasterContactProtocol.h"

#include "entity/QEVMasterContactSchool.h"
#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

namespace {

// The person's record does not carry a class id, so the caller hands it down. Someone listed in
// two classes becomes two separate objects, each with its own classId.
QEVMasterContactUserPtr userWithPacket(QEVMessagePacket& packet, qint64 classId)
{
    auto user = std::make_shared<QEVMasterContactUser>();
    user->classId = classId;
    user->userId = packet.readLong();
    user->userName = packet.readUTF8String();
    user->role = packet.readByte();
    user->avatar = packet.readUTF8String();
    user->pinyin = packet.readUTF8String();
    return user;
}

QEVMasterContactClassPtr classWithPacket(QEVMessagePacket& packet, qint64 schoolId)
{
    auto schoolClass = std::make_shared<QEVMasterContactClass>();
    schoolClass->schoolId = schoolId;
    schoolClass->classId = packet.readLong();
    schoolClass->className = packet.readUTF8String();
    schoolClass->classType = packet.readByte();
    const qint32 count = packet.readInt();
    // Relies on classId having been read above, since it is stamped on each person.
    schoolClass->contacts =
        readRecords(count, [&] { return userWithPacket(packet, schoolClass->classId); });
    return schoolClass;
}

} // namespace

void QEVMasterContactProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendByte(groupType);
}

void QEVMasterContactProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    // A school cut short drops the whole list and leaves the group type unread.
    readGuarded([&] {
        const qint32 count = packet.readInt();
        groups = readRecords(count, [&] { return schoolWithPacket(packet); });
        // Overwrites the group type that was sent with the one from the reply.
        groupType = packet.readByte();
    });
}

QEVMasterContactSchoolPtr QEVMasterContactProtocol::schoolWithPacket(QEVMessagePacket& packet)
{
    auto school = std::make_shared<QEVMasterContactSchool>();
    school->schoolId = packet.readLong();
    school->schoolName = packet.readUTF8String();
    const qint32 count = packet.readInt();
    // schoolId must already be set, as each class takes it over. A school with 2 classes of 3
    // people each calls classWithPacket twice and userWithPacket six times.
    school->classes = readRecords(count, [&] { return classWithPacket(packet, school->schoolId); });
    return school;
}
