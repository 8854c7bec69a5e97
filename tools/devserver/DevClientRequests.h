#pragma once

// Requests as a bare client of the service writes them: the service's tests and the soak's other
// parent speak the wire through these.
#include "network/QEVMessagePacket.h"

#include <QString>

namespace falen::devserver::requests {

//! A request packet of `command`, its protocol version written.
inline QEVMessagePacket request(qint16 command)
{
    QEVMessagePacket packet;
    packet.appendShort(command);
    packet.appendDouble(1.3);
    return packet;
}

//! The login request of a fixture account on a device.
inline QEVMessagePacket loginRequest(qint64 userId, const QString& password, const QString& device)
{
    QEVMessagePacket packet = request(0x1101);
    packet.appendLong(userId);
    packet.appendUTF8String(password);
    packet.appendInt(0x02020001);
    packet.appendUTF8String(device);
    for (int i = 0; i < 3; ++i)
        packet.appendUTF8String(QStringLiteral("x"));
    return packet;
}

//! A text (0x2101) to one person, or with receiver type 1 to one class; a chat message unless a
//! tip's session type is given (20 notice, 31 and 32 performance, 40 homework).
inline QEVMessagePacket textRequest(qint64 clientId, qint64 receiver, const QString& text,
                                    qint8 receiverType = 0, qint8 sessionType = 0)
{
    QEVMessagePacket p = request(0x2101);
    p.appendLong(clientId);
    p.appendByte(receiverType);
    p.appendShort(1);
    p.appendLong(receiver);
    p.appendInt(1);
    const QByteArray bytes = text.toUtf8();
    p.appendInt(qint32(bytes.size()));
    p.appendData(bytes);
    p.appendInt(sessionType >= 0 && sessionType <= 2 ? 2 : 1);
    p.appendByte(sessionType);
    return p;
}

//! A picture (kind 2) or voice (kind 4, `seconds` long) message of a bare client to one person.
inline QEVMessagePacket mediaRequest(qint64 clientId, qint64 receiver, qint32 kind,
                                     const QString& suffix, const QByteArray& bytes,
                                     qint32 seconds = 0)
{
    QEVMessagePacket packet = request(0x2101);
    packet.appendLong(clientId);
    packet.appendByte(0);
    packet.appendShort(1);
    packet.appendLong(receiver);
    packet.appendInt(kind);
    packet.appendUTF8String(suffix);
    if (kind & 4)
        packet.appendInt(seconds);
    packet.appendInt(qint32(bytes.size()));
    packet.appendData(bytes);
    packet.appendInt(2);
    packet.appendByte(0);
    return packet;
}

} // namespace falen::devserver::requests
