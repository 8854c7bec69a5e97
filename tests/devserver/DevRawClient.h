#pragma once

#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"
#include "protocol/common/QEVProtocol.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

namespace falen::devserver::test {

// A bare client of the local service: writes request frames and reads reply packets.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(5000);
    }
    static QEVMessagePacket request(qint16 command)
    {
        QEVMessagePacket packet;
        packet.appendShort(command);
        packet.appendDouble(1.3);
        return packet;
    }
    void send(QEVMessagePacket packet) { m_socket.write(packet.encrypt()); }
    //! Waits until the server has closed the connection.
    bool waitForClose(int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    //! The next reply, its cursor after command and result (both checked by the caller).
    std::optional<QEVMessagePacket> next(int timeoutMs = 5000)
    {
        std::optional<QByteArray> frame;
        const bool arrived = QTest::qWaitFor([&] {
            m_reader.append(m_socket.readAll());
            frame = m_reader.nextFrame();
            return frame.has_value();
        }, timeoutMs);
        if (!arrived)
            return std::nullopt;
        return QEVMessagePacket::decryptFromData(*frame);
    }

    //! Bytes received after the last whole frame: part of a frame cut on the way.
    qsizetype partialFrameBytes()
    {
        m_reader.append(m_socket.readAll());
        return m_reader.pendingBytes();
    }

private:
    QTcpSocket m_socket;
    QEVFrameReader m_reader;
};

//! The login request of a fixture account on a device.
inline QEVMessagePacket loginRequest(qint64 userId, const QString& password, const QString& device)
{
    QEVMessagePacket packet = RawClient::request(0x1101);
    packet.appendLong(userId);
    packet.appendUTF8String(password);
    packet.appendInt(0x02020001);
    packet.appendUTF8String(device);
    for (int i = 0; i < 3; ++i)
        packet.appendUTF8String(QStringLiteral("x"));
    return packet;
}

//! A fixture account signed in on a bare connection of its own; empty when the login reply did
//! not come.
inline std::unique_ptr<RawClient> signedInClient(quint16 port, qint64 userId,
                                                 const QString& password)
{
    auto client = std::make_unique<RawClient>(port);
    client->send(loginRequest(userId, password, QStringLiteral("DEV-%1").arg(userId)));
    for (int i = 0; i < 10; ++i) {
        auto reply = client->next();
        if (reply && reply->readShort() == 0x1102)
            return client;
    }
    return nullptr;
}

//! Sends a request packed by `codec` and waits for its reply: the id the reply starts with when
//! `readId` (else 0), or empty when the service refused it or no reply came.
inline std::optional<qint64> ask(RawClient& client, qint16 command, const QEVProtocol& codec,
                                 qint16 replyCode, bool readId)
{
    QEVMessagePacket packet = RawClient::request(command);
    codec.clientPackImpl(packet);
    client.send(packet);
    while (std::optional<QEVMessagePacket> reply = client.next()) {
        if (reply->readShort() != replyCode)
            continue;
        if (reply->readShort() != 0)
            return std::nullopt;
        return readId ? reply->readLong() : 0;
    }
    return std::nullopt;
}

//! A text (0x2101) to one person, or with receiver type 1 to one class; a chat message unless a
//! tip's session type is given (20 notice, 31 and 32 performance, 40 homework).
inline QEVMessagePacket textRequest(qint64 clientId, qint64 receiver, const QString& text,
                                    qint8 receiverType = 0, qint8 sessionType = 0)
{
    QEVMessagePacket p = RawClient::request(0x2101);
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
    QEVMessagePacket request = RawClient::request(0x2101);
    request.appendLong(clientId);
    request.appendByte(0);
    request.appendShort(1);
    request.appendLong(receiver);
    request.appendInt(kind);
    request.appendUTF8String(suffix);
    if (kind & 4)
        request.appendInt(seconds);
    request.appendInt(qint32(bytes.size()));
    request.appendData(bytes);
    request.appendInt(2);
    request.appendByte(0);
    return request;
}

} // namespace falen::devserver::test
