/*
 * Packs the ids of sent messages, of received messages and the sessions to delete, and decodes
 * three result maps in the same order. Each map travels as a count and that many key and result
 * pairs.
 */
#include "protocol/message/QEVDeleteMessageProtocol.h"

#include "protocol/common/QEVCodecSupport.h"

using namespace falen::codec;

namespace {

template <typename Key, typename ReadKey>
std::optional<QMap<Key, qint8>> resultsWithPacket(QEVMessagePacket& packet, ReadKey readKey)
{
    const qint32 count = packet.readInt();
    // A count of 0 yields no map rather than an empty one.
    if (count <= 0)
        return std::nullopt;
    QMap<Key, qint8> results;
    for (qint32 i = 0; i < count; ++i) {
        // The key is read in its own statement because C++ leaves the evaluation order of call
        // arguments open, and the key precedes its result on the wire. A repeated key keeps its
        // last result.
        const Key key = readKey();
        results.insert(key, packet.readByte());
    }
    return results;
}

} // namespace

void QEVDeleteMessageProtocol::clientPackImpl(QEVMessagePacket& packet) const
{
    falen::codec::packGuarded(packet, [&](QEVMessagePacket& packet) {
        appendLongList(packet, originateMessageIDs);
        appendLongList(packet, terminateMessageIDs);
        appendCount(packet, sessions.size(), 32);
        for (const QEVSessionPair& session : sessions)
            session.write(packet);
    });
}

void QEVDeleteMessageProtocol::clientUnpackImpl(QEVMessagePacket& packet)
{
    readGuarded([&] {
        const auto readId = [&] { return packet.readLong(); };
        originateResults = resultsWithPacket<qint64>(packet, readId);
        terminateResults = resultsWithPacket<qint64>(packet, readId);
        sessionResults = resultsWithPacket<QEVSessionPair>(packet, [&] {
            QEVSessionPair pair;
            pair.read(packet);
            return pair;
        });
    });
}
