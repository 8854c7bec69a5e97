#pragma once

// How the connection's rooms read a reply's result and announce what they decoded. Included by
// the connection's own sources only.

#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "network/QEVMessagePacket.h"
#include "network/QEVReplyTickets.h"
#include "protocol/common/QEVClaimedReply.h"

#include <memory>

namespace replies {

inline QEVNotificationCenter* center()
{
    return QEVNotificationCenter::defaultCenter();
}

inline void post(const char* name, const QVariant& object = QVariant())
{
    center()->post(QString::fromLatin1(name), object);
}

//! Reads the result code; on failure also the server's text. True for result 0.
inline bool readResult(QEVMessagePacket& packet, QString* text = nullptr)
{
    const qint16 result = packet.readShort();
    if (result == 0)
        return true;
    const QString message = packet.readUTF8String();
    if (text)
        *text = message;
    return false;
}

// Result 0: decode into a new codec and post it under `success`; otherwise post the server's
// text under `failure`, or drop it when there is none.
template <typename Codec>
void announce(QEVMessagePacket& packet, const char* success, const char* failure = nullptr)
{
    QString text;
    if (!readResult(packet, &text)) {
        if (failure)
            post(failure, text);
        return;
    }
    auto reply = std::make_shared<Codec>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(success), reply);
}

// A reply some requester waits for: announced under `success` with the decoded Codec, or under
// `failure` with the server's text, and with the ticket of the request it answers either way. A
// reply that cannot be read still ends its request, as a failure.
template <typename Codec>
QEVClaimedReply announceClaimed(QEVMessagePacket& packet, const QEVReplyTickets::Claim& claim,
                                const char* success, const char* failure)
{
    QEVClaimedReply reply;
    reply.ticket = claim.ticket;
    reply.forumId = claim.forumId;
    try {
        reply.result = packet.readShort();
        if (reply.ok()) {
            auto codec = std::make_shared<Codec>();
            codec->clientUnpackImpl(packet);
            reply.reply = codec;
        } else {
            reply.text = packet.readUTF8String();
        }
    } catch (const QEVPacketRangeError&) {
        qCWarning(lcFalen) << "reply too short; its request fails";
        if (reply.ok())
            reply.result = QEVClaimedReply::kResultUnreadable;
    }
    if (reply.ok())
        center()->postObject(QString::fromLatin1(success), reply);
    else if (failure)
        center()->postObject(QString::fromLatin1(failure), reply);
    return reply;
}

} // namespace replies
