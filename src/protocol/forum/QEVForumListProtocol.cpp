/*
 * Decodes the board list: a 32-bit count, then for each board its id, name, last speaker, last
 * content, background and role.
 */
#include "protocol/forum/QEVForumListProtocol.h"

#include "entity/QEVForum.h"
#include "protocol/common/QEVCodecSupport.h"

void QEVForumListProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        const qint32 count = packet.readInt();
        // The list is built locally and reaches forums only after the last record, so a body that
        // ends early leaves the member untouched.
        auto list = falen::codec::readRecords(count, [&] {
            auto forum = std::make_shared<QEVForum>();
            forum->forumId = packet.readLong();
            forum->forumName = packet.readUTF8String();
            forum->lastSpeaker = packet.readLong();
            forum->lastSpeakerName = packet.readUTF8String();
            forum->lastSpeakerAvatarURL = packet.readUTF8String();
            forum->lastContent = packet.readUTF8String();
            forum->backgroundImage = packet.readUTF8String();
            forum->role = packet.readInt();
            return forum;
        });
        // Unlike the other lists of the board replies, no boards is an empty list.
        forums = list.value_or(QList<std::shared_ptr<QEVForum>>());
    });
}
