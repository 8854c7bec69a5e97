/*
 * Asks for a user's profile and reads a reply whose layout depends on the role it carries. The
 * common fields come first, then a block for role 2 or role 1, or none for other roles, and vNet
 * closes the body.
 */
#include "protocol/settings/QEVUserInfoGetProtocol.h"

#include "protocol/common/QEVCodecSupport.h"
#include "protocol/common/QEVUserActiveProtocol.h"

using namespace falen::codec;

void QEVUserInfoGetProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    packet.appendLong(userID);
}

void QEVUserInfoGetProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        QEVUserInfo info;
        info.userId = packet.readLong();
        info.userName = packet.readUTF8String();
        info.avatarURL = packet.readUTF8String();
        info.homepageBackgroundURL = packet.readUTF8String();
        // Assigned only after the fourth read, so a reply that ends earlier leaves user absent.
        user = info;
        bAddFriendCheck = packet.readByte() != 0;
        bSearchPhoneCheck = packet.readByte() != 0;
        bTeacherPhoneShow = packet.readByte() != 0;
        role = packet.readByte();
        if (role == 2) {
            state = packet.readByte();
            ecCode = packet.readUTF8String();
            const qint32 count = packet.readInt();
            // With a count of 0 or less both lists stay absent rather than becoming empty.
            if (count > 0) {
                QStringList texts;
                QList<QEVParentClassInfo> classes;
                for (qint32 i = 0; i < count; ++i) {
                    texts.append(packet.readUTF8String());
                    // Hides the outer info, which is no longer needed because it was stored in
                    // user above.
                    QEVParentClassInfo info;
                    info.classId = packet.readLong();
                    info.className = packet.readUTF8String();
                    classes.append(info);
                }
                childClassInfos = texts;
                parentInfos = classes;
            }
        } else if (role == 1) {
            teachInfos = QEVUserActiveProtocol::teachInfosWithPacket(packet);
        }
        // Comes after either role block, so a block that read one field too many or too few would
        // shift this byte.
        vNet = packet.readByte() != 0;
    });
}
