/*
 * Packs the activation request and reads the account's profile from the reply. The fields carry no
 * tags, so the order of the reads is the format, and the role decides which block follows it. A
 * short body ends the reading and leaves the later fields at their earlier values.
 */
#include "protocol/common/QEVUserActiveProtocol.h"

using namespace falen::codec;

void QEVUserActiveProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        falen::codec::appendText(packet, phoneNumber);
        falen::codec::appendText(packet, password);
        packet.appendInt(version);
    });
}

void QEVUserActiveProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        userId = packet.readLong();
        userName = packet.readUTF8String();
        exp = packet.readInt();
        level = packet.readInt();
        sex = packet.readByte();
        signature = packet.readUTF8String();
        avatarURL = packet.readUTF8String();
        birthday = packet.readUTF8String();
        role = packet.readByte();
        // A role other than 1 or 2 has no block of its own, and the favorite count follows at
        // once.
        if (role == 2) {
            childName = packet.readUTF8String();
            childSex = packet.readByte();
            childClassInfos = readStringList(packet);
        } else if (role == 1) {
            teachInfos = teachInfosWithPacket(packet);
        }
        const qint32 favoriteCount = packet.readInt();
        if (favoriteCount > 0) {
            // Filled locally and stored after the last pair, so a cut leaves both members
            // untouched and their entries always match by index.
            QList<qint64> ids;
            QStringList names;
            for (qint32 i = 0; i < favoriteCount; ++i) {
                ids.append(packet.readLong());
                names.append(packet.readUTF8String());
            }
            favoriteIDs = ids;
            favoriteNames = names;
        }
        province = packet.readUTF8String();
        isSchoolMaster = packet.readByte();
    });
}

std::optional<QList<QEVTeachInfo>> QEVUserActiveProtocol::teachInfosWithPacket(
    QEVMessagePacket& packet)
{
    const qint32 count = packet.readInt();
    // There is no guard here: a short body raises its error through to the caller's readGuarded,
    // and the partial list is dropped.
    return readRecords(count, [&] {
        QEVTeachInfo info;
        info.schoolName = packet.readUTF8String();
        info.leadClassName = packet.readUTF8String();
        info.teachClassName = packet.readUTF8String();
        info.subjectName = packet.readUTF8String();
        return info;
    });
}
