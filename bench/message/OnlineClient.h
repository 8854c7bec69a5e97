#pragma once

// The client online against a message server of the benchmark's own, and the meter of how long
// its main thread stands still: what the arrival benchmarks share.
#include "connection/QEVMessageHandler.h"
#include "devserver/commands/DevWire.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "network/QEVMessagePacket.h"
#include "network/QEVNetworkMonitor.h"
#include "screens/message/QEVMessageViewController.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace falen::bench {

//! The longest gap between turns of the main thread's event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    //! Milliseconds.
    double stop()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

inline void runFor(int msec)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < msec)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

//! The message server's end of the loopback, on a thread of its own as a server is elsewhere:
//! its writing does not count as the client's work.
class Server {
public:
    Server()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onServerThread([this] {
            m_listener = std::make_unique<QTcpServer>();
            m_listener->listen(QHostAddress::LocalHost, 0);
            m_port = m_listener->serverPort();
            QObject::connect(m_listener.get(), &QTcpServer::newConnection, &m_context, [this] {
                while (QTcpSocket* next = m_listener->nextPendingConnection()) {
                    m_socket = next;
                    m_connected = true;
                    QObject::connect(next, &QTcpSocket::readyRead, next,
                                     [next] { next->readAll(); });
                }
            });
        });
    }
    ~Server()
    {
        onServerThread([this] { m_listener.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    bool isConnected() const { return m_connected; }
    //! Written on the server's thread; returns at once.
    void write(const QByteArray& frame)
    {
        QMetaObject::invokeMethod(&m_context, [this, frame] {
            if (m_socket)
                m_socket->write(frame);
        });
    }

private:
    template <typename Work>
    void onServerThread(Work work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_socket;
    quint16 m_port = 0;
    std::atomic<bool> m_connected = false;
};

//! The client connected to its own message server, its window showing the conversation list.
class ListOnline {
public:
    ListOnline()
    {
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        QEVMessageHandler::handler()->connectToServer();
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        runFor(300);
    }
    ~ListOnline()
    {
        QEVMessageHandler::handler()->disconnect();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
    }

    Server server;
    std::unique_ptr<QEVWindow> window = std::make_unique<QEVWindow>();
    QEVNavigationViewController* stack =
        new QEVNavigationViewController(new QEVMessageViewController());
};

//! The frame of a push of one text from `sender` to the user.
inline QByteArray pushedText(qint64 serverId, qint64 sender, const QByteArray& content)
{
    falen::devserver::DevMessageRecord record;
    record.messageId = serverId;
    record.senderId = sender;
    record.timeMs = QEVClock::currentMSecsSinceEpoch();
    record.content = content;
    QEVMessagePacket push;
    push.appendShort(0x2103);
    push.appendShort(0);
    push.appendLong(falen::test::LargeSchoolFixture::kOwnUserId); // the receiver
    falen::devserver::DevWire::appendMessageRecords(push, {record});
    return push.encrypt();
}

} // namespace falen::bench
