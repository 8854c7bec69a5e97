#pragma once

#include "connection/StandInServer.h"

#include "foundation/FalenConfig.h"
#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace falen::test {

//! A bare stand-in of the message server on a loopback port that the client is configured to
//! reach: it accepts every sign-in and tells the test of each request it reads.
class RecordingStandIn {
public:
    //! A request's command and its body after the version.
    using OnRequest = std::function<void(qint16 command, const QEVMessagePacket& body)>;

    //! Listens and points the client's configuration at the port; false when it cannot listen.
    bool listen(OnRequest onRequest)
    {
        m_onRequest = std::move(onRequest);
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] { readRequests(); });
        });
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.serverPort()));
        return true;
    }

    //! The client's connection, once it has connected.
    QTcpSocket* peer() const { return m_peer; }

private:
    void readRequests()
    {
        m_reader.append(m_peer->readAll());
        while (const auto frame = m_reader.nextFrame()) {
            if (auto packet = QEVMessagePacket::decryptFromData(*frame)) {
                const qint16 command = packet->readShort();
                packet->readDouble();
                if (m_onRequest)
                    m_onRequest(command, *packet);
                if (command == 0x1101)
                    m_peer->write(StandInServer::loginAccepted(packet->readLong()).encrypt());
            }
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QEVFrameReader m_reader;
    OnRequest m_onRequest;
};

} // namespace falen::test
