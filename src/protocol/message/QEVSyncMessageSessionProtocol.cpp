/*
 * Reads the person, class and group sessions, which follow one another in that order. A reply that
 * ends early leaves the list being read and those after it untouched.
 */
#include "protocol/message/QEVSyncMessageSessionProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

namespace {

std::optional<QList<QList<qint64>>> sessionsWithPacket(QEVMessagePacket& packet)
{
    const qint32 count = packet.readInt();
    if (count == 0)
        return std::nullopt;
    QList<QList<qint64>> sessions;
    // An absent id list becomes an empty session rather than being skipped, so a count of 3 gives
    // three entries.
    for (qint32 i = 0; i < count; ++i)
        sessions.append(falen::codec::readLongList(packet).value_or(QList<qint64>()));
    return sessions;
}

} // namespace

void QEVSyncMessageSessionProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    falen::codec::readGuarded([&] {
        personSessions = sessionsWithPacket(packet);
        classSessions = sessionsWithPacket(packet);
        groupSessions = sessionsWithPacket(packet);
    });
}
