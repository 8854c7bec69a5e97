#pragma once

#include "devserver/DevClientRequests.h"
#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"
#include "protocol/common/QEVProtocol.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

namespace falen::devserver::test {

using requests::loginRequest;
using requests::mediaRequest;
using requests::textRequest;

//! The ids of the copies a message push (0x2103) carries, read from its cursor after the command
//! and the result.
inline QList<qint64> pushedCopyIds(QEVMessagePacket& push)
{
    QList<qint64> copies;
    push.readLong();
    for (int n = push.readByte(); n > 0; --n) {
        copies << push.readLong();
        push.readLong();
        push.readByte();
        push.readLong();
        push.readInt();
        push.readLong();
        push.readData(push.readInt());
        push.readByte();
        push.readByte();
    }
    return copies;
}

// A bare client of the local service: writes request frames and reads reply packets.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(5000);
    }
    static QEVMessagePacket request(qint16 command) { return requests::request(command); }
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

} // namespace falen::devserver::test
