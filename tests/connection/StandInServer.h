#pragma once

#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace falen::test {

//! A message server on loopback that a test writes itself: it decodes the client's requests,
//! records them, hands each to the responder of its command, and sends packets back on the
//! newest connection.
class StandInServer : public QObject {
public:
    //! Gets the request with its cursor after the command and the packet version.
    using Responder = std::function<void(QEVMessagePacket& request)>;

    StandInServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                m_reader.reset();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        // As the real server: a login is accepted, with nothing to download or synchronise, so
        // the requests that wait for it go out. A test may answer it otherwise.
        on(0x1101, [this](QEVMessagePacket& request) { send(loginAccepted(request.readLong())); });
    }
    quint16 port() const { return m_server.serverPort(); }
    void on(qint16 command, Responder responder) { m_responders.insert(command, responder); }
    void send(QEVMessagePacket packet)
    {
        if (m_socket)
            m_socket->write(packet.encrypt());
    }
    //! Ends the newest connection, as a link that breaks.
    void drop()
    {
        if (m_socket)
            m_socket->abort();
    }
    int count(qint16 command) const { return int(m_commands.count(command)); }
    //! The requests of one command, each with its cursor after the head.
    QList<QEVMessagePacket> requests(qint16 command) const { return m_requests.value(command); }

    //! An accepted login of the user: no address-book changes, nothing to synchronise.
    static QEVMessagePacket loginAccepted(qint64 userId)
    {
        QEVMessagePacket packet = reply(0x1102);
        packet.appendLong(userId);
        packet.appendInt(0); // exp
        packet.appendInt(0); // level
        packet.appendByte(0); // address-book changes
        packet.appendByte(0); // hidden
        packet.appendUTF8String(QString()); // last device
        packet.appendLong(0); // last login time
        packet.appendByte(1); // same device
        packet.appendInt(2); // relation
        packet.appendByte(0); // first synchronisation
        return packet;
    }

    //! A reply or push packet: the command and the result code.
    static QEVMessagePacket reply(qint16 command, qint16 result = 0)
    {
        QEVMessagePacket packet;
        packet.appendShort(command);
        packet.appendShort(result);
        return packet;
    }

private:
    void read(QTcpSocket* socket)
    {
        if (socket != m_socket)
            return;
        m_reader.append(socket->readAll());
        while (std::optional<QByteArray> frame = m_reader.nextFrame()) {
            std::optional<QEVMessagePacket> packet = QEVMessagePacket::decryptFromData(*frame);
            if (!packet)
                continue;
            const qint16 command = packet->readShort();
            packet->readDouble();
            m_commands << command;
            m_requests[command] << *packet;
            if (const auto responder = m_responders.constFind(command);
                responder != m_responders.cend()) {
                QEVMessagePacket request = *packet;
                (*responder)(request);
            }
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QEVFrameReader m_reader;
    QList<qint16> m_commands;
    QHash<qint16, QList<QEVMessagePacket>> m_requests;
    QHash<qint16, Responder> m_responders;
};

} // namespace falen::test
