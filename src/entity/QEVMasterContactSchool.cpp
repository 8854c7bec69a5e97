/*
 * Implements the three levels of the recipient tree, school, class and person: passing selection
 * down, and reading and writing the wire form. Each level handles its own fields and count, then
 * hands the packet to its children, so one call on a school covers the whole subtree. Parent ids
 * are not part of a child's record; the parent sets them before the child reads itself. Selection
 * flows downward only: ticking a person here does not update the state of the class or school.
 */
#include "entity/QEVMasterContactSchool.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactUser.h"
#include "network/QEVMessagePacket.h"

QString QEVMasterContactUser::description() const {
    return QStringLiteral("<QEVMasterContactUser: %1> userId:%2 userName:%3 pinyin:%4 role:%5 "
                          "avatar:%6 classId:%7 isChecked:%8")
        .arg(quintptr(this), 0, 16)
        .arg(userId)
        .arg(userName, pinyin)
        .arg(role)
        .arg(avatar)
        .arg(classId)
        .arg(isChecked);
}

void QEVMasterContactClass::setClassState(quint64 state) {
    m_classState = state;
    // Some and Unset describe a mixture or no choice yet, so they are stored without touching the
    // ticks. An absent list has nobody to tick.
    if ((state != RecipientSelectionState::All && state != RecipientSelectionState::None) ||
        !contacts)
        return;
    for (const QEVMasterContactUserPtr& user : *contacts)
        user->isChecked = state == RecipientSelectionState::All;
}

QString QEVMasterContactClass::description() const {
    return QStringLiteral("<QEVMasterContactClass: %1> classId:%2 schoolId:%3 className:%4 "
                          "classType:%5 contacts:%6 isExpand:%7 classState:%8")
        .arg(quintptr(this), 0, 16)
        .arg(classId)
        .arg(schoolId)
        .arg(className)
        .arg(classType)
        .arg(contacts ? contacts->size() : 0)
        .arg(isExpand)
        .arg(m_classState);
}

// All on a school with two classes calls setClassState(All) on both, which in turn ticks their
// people. Some changes the school's own state and leaves the classes as they are.
void QEVMasterContactSchool::setSchoolState(quint64 state) {
    m_schoolState = state;
    if ((state != RecipientSelectionState::All && state != RecipientSelectionState::None) ||
        !classes)
        return;
    for (const QEVMasterContactClassPtr& schoolClass : *classes)
        schoolClass->setClassState(state);
}

QString QEVMasterContactSchool::description() const {
    return QStringLiteral("<QEVMasterContactSchool: %1> schoolId:%2 schoolName:%3 classes:%4 "
                          "schoolState:%5")
        .arg(quintptr(this), 0, 16)
        .arg(schoolId)
        .arg(schoolName)
        .arg(classes ? classes->size() : 0)
        .arg(m_schoolState);
}

// Wire layout of the administrator contact tree (0x6102); shared with the server, do not change.

void QEVMasterContactUser::unPack(QEVMessagePacket& packet) {
    // Role comes before avatar and pinyin on the wire, which differs from the order of the
    // members. pack must write the same sequence.
    userId = packet.readLong();
    userName = packet.readUTF8String();
    role = packet.readByte();
    avatar = packet.readUTF8String();
    pinyin = packet.readUTF8String();
}

void QEVMasterContactUser::pack(QEVMessagePacket& packet) const {
    packet.appendLong(userId);
    packet.appendUTF8String(userName);
    packet.appendByte(role);
    packet.appendUTF8String(avatar);
    packet.appendUTF8String(pinyin);
}

void QEVMasterContactClass::unPack(QEVMessagePacket& packet) {
    classId = packet.readLong();
    className = packet.readUTF8String();
    classType = packet.readByte();
    const qint32 count = packet.readInt();
    // On a freshly made class the early return leaves contacts without a value, which is how "no
    // people" is told apart from a list.
    if (count <= 0)
        return;
    // People are gathered in a local list and moved over at the end, so a packet that runs out
    // midway does not leave a partial list in contacts.
    QList<QEVMasterContactUserPtr> people;
    for (qint32 i = 0; i < count; ++i) {
        auto person = std::make_shared<QEVMasterContactUser>();
        // The person's record carries no class id, so it is copied from the class, whose own id
        // has been read above.
        person->classId = classId;
        person->unPack(packet);
        people.append(person);
    }
    contacts = std::move(people);
}

void QEVMasterContactClass::pack(QEVMessagePacket& packet) const {
    packet.appendLong(classId);
    packet.appendUTF8String(className);
    packet.appendByte(classType);
    // An absent list and an empty one both write 0, so an empty list comes back as absent after a
    // round trip.
    packet.appendInt(contacts ? qint32(contacts->size()) : 0);
    if (contacts) {
        for (const QEVMasterContactUserPtr& person : *contacts)
            person->pack(packet);
    }
}

void QEVMasterContactSchool::unPack(QEVMessagePacket& packet) {
    schoolId = packet.readLong();
    schoolName = packet.readUTF8String();
    const qint32 count = packet.readInt();
    if (count <= 0)
        return;
    QList<QEVMasterContactClassPtr> read;
    for (qint32 i = 0; i < count; ++i) {
        auto schoolClass = std::make_shared<QEVMasterContactClass>();
        // Has to follow the reading of the school's own id, since this copy is the class's only
        // link to its school.
        schoolClass->schoolId = schoolId;
        schoolClass->unPack(packet);
        read.append(schoolClass);
    }
    // Reached only when all announced classes were read; an exception from a nested person record
    // also skips it.
    classes = std::move(read);
}

void QEVMasterContactSchool::pack(QEVMessagePacket& packet) const {
    packet.appendLong(schoolId);
    packet.appendUTF8String(schoolName);
    // The count must equal the number of class records written below, because the reader relies on
    // it to find where the school ends.
    packet.appendInt(classes ? qint32(classes->size()) : 0);
    if (classes) {
        for (const QEVMasterContactClassPtr& schoolClass : *classes)
            schoolClass->pack(packet);
    }
}
