/*
 * Turns packet bytes into the records of both address-book downloads, with one read function per
 * record type. Each starts from a default record, takes its fields in wire order and returns the
 * result by value. Only the packet's read position links one record to the next, so one read too
 * many or too few garbles the records and lists that follow. The functions do not test for the end
 * of the packet themselves; the readGuarded call around the whole reply covers that.
 */
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/contacts/QEVContactTeacherProtocolClass.h"
#include "protocol/contacts/QEVContactTeacherProtocolGroup.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolSchool.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"

using namespace falen::codec;

QEVContactTeacherProtocolClass QEVContactTeacherProtocolClass::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolClass record;
    record.classID = packet.readLong();
    record.classType = packet.readByte();
    record.className = packet.readUTF8String();
    // A class without members gives no value here, so check classUserIDs before using it.
    record.classUserIDs = readLongList(packet);
    return record;
}

// Same layout as the class record, including the absent id list when there are no members.
QEVContactTeacherProtocolGroup QEVContactTeacherProtocolGroup::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolGroup record;
    record.groupID = packet.readLong();
    record.groupType = packet.readByte();
    record.groupName = packet.readUTF8String();
    record.groupUserIDs = readLongList(packet);
    return record;
}

// Unlike a class or group record, a school has no type byte between id and name, so the layouts
// are not interchangeable.
QEVContactTeacherProtocolSchool QEVContactTeacherProtocolSchool::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolSchool record;
    record.schoolID = packet.readLong();
    record.schoolName = packet.readUTF8String();
    record.schoolUserIDs = readLongList(packet);
    return record;
}

QString QEVContactTeacherProtocolSchool::description() const
{
    // The first arg call fills %1 and the second fills %2, the lowest marker left. The name goes
    // in last, so a name that itself contains "%1" is kept as it is. With id 7 and name North the
    // text ends in "schoolID:7 schoolName:North".
    return QStringLiteral("QEVContactTeacherProtocolSchool schoolID:%1 schoolName:%2")
        .arg(schoolID)
        .arg(schoolName);
}

QEVContactTeacherProtocolTeacher QEVContactTeacherProtocolTeacher::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolTeacher record;
    record.teacherType = packet.readByte();
    // The relation id comes first and the user id second. Both are 64 bits wide, so swapping the
    // two reads would still parse but mix up the ids.
    record.teacherContactID = packet.readLong();
    record.teacherID = packet.readLong();
    record.teacherAvatarURL = packet.readUTF8String();
    record.teacherName = packet.readUTF8String();
    record.teacherSex = packet.readByte();
    record.teacherBirthday = packet.readUTF8String();
    record.teacherLevel = packet.readInt();
    record.teacherSignature = packet.readUTF8String();
    record.teacherAliase = packet.readUTF8String();
    record.teacherAliasesPY = packet.readUTF8String();
    record.teacherFriendState = packet.readByte();
    record.teacherPreset = packet.readByte();
    record.teacherVerifyText = packet.readUTF8String();
    record.teacherPhone = packet.readUTF8String();
    record.teacherVisible = packet.readByte();
    // teacherVisible decides the layout. When it is 0 the very next byte is teacherVnet, and
    // reading the honour text anyway would swallow it and run on into the next record. The skipped
    // members keep their defaults: an empty text and an absent list.
    if (record.teacherVisible != 0) {
        record.teacherHonorInfo = packet.readUTF8String();
        record.teacherClassInfos = readStringList(packet);
    }
    // Present in both layouts, so it has to stay outside the branch.
    record.teacherVnet = packet.readByte();
    return record;
}

// Matches the teacher layout up to the phone number, apart from the extra parentState byte after
// the type; the child's fields follow.
QEVContactTeacherProtocolParent QEVContactTeacherProtocolParent::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolParent record;
    record.parentType = packet.readByte();
    record.parentState = packet.readByte();
    record.parentContactID = packet.readLong();
    record.parentID = packet.readLong();
    record.parentAvatarURL = packet.readUTF8String();
    record.parentName = packet.readUTF8String();
    record.parentSex = packet.readByte();
    record.parentBirthday = packet.readUTF8String();
    record.parentLevel = packet.readInt();
    record.parentSignature = packet.readUTF8String();
    record.parentAliase = packet.readUTF8String();
    record.parentAliasesPY = packet.readUTF8String();
    record.parentFriendState = packet.readByte();
    record.parentPreset = packet.readByte();
    record.parentVerifyText = packet.readUTF8String();
    record.parentPhone = packet.readUTF8String();
    // Sits before childVisible on the wire, so it is read even when the rest of the child's data
    // is left out.
    record.childAvatarURL = packet.readUTF8String();
    record.childVisible = packet.readByte();
    // With childVisible 0 these five fields take no bytes at all, and the child keeps id 0, sex 0,
    // empty texts and no class list.
    if (record.childVisible != 0) {
        record.childID = packet.readLong();
        record.childName = packet.readUTF8String();
        record.childSex = packet.readByte();
        record.childBirthday = packet.readUTF8String();
        record.childClassInfos = readStringList(packet);
    }
    record.parentVnet = packet.readByte();
    return record;
}

// A flat layout without optional parts: pubAccountVisible is a plain value here and, unlike
// teacherVisible and childVisible, does not decide which fields follow.
QEVContactTeacherProtocolPubAccount
QEVContactTeacherProtocolPubAccount::read(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocolPubAccount record;
    record.pubAccountType = packet.readByte();
    record.pubAccountContactID = packet.readLong();
    record.pubAccountID = packet.readLong();
    record.pubAccountAvatarURL = packet.readUTF8String();
    record.pubAccountName = packet.readUTF8String();
    record.pubAccountNamePY = packet.readUTF8String();
    record.pubAccountSignature = packet.readUTF8String();
    record.pubAccountVisible = packet.readByte() != 0;
    record.pubAccountPreset = packet.readByte();
    return record;
}
