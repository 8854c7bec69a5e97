#pragma once

// A loopback web server of voice files for the download tests and benchmarks: it counts what
// it is asked, can hold its answers until released, and answers some paths in odd ways.
#include <QHostAddress>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <vector>

namespace falen::test {

class VoiceHttpServer {
public:
    //! Paths with their own answer; every other path gets `body`.
    static constexpr char kMissing[] = "/missing.amr";
    static constexpr char kSilent[] = "/silent.amr";
    static constexpr char kHuge[] = "/huge.amr";
    static constexpr char kEmpty[] = "/empty.amr";

    VoiceHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const { return m_total; }

    //! Answers every request held so far, and the later ones at once.
    void release()
    {
        hold = false;
        std::vector<std::pair<QPointer<QTcpSocket>, QString>> held;
        held.swap(m_held);
        for (const auto& [socket, path] : held) {
            if (socket)
                answer(socket, path);
        }
    }
    int heldCount() const { return int(m_held.size()); }

    QByteArray body = QByteArray("#!AMR\n") + QByteArray(32, '\x3C');
    bool hold = false;
    //! Paths answered as kMissing is while they are listed here.
    QSet<QString> gone;

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(&m_server);
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            request->clear();
            ++m_total;
            ++m_requests[path];
            if (hold)
                m_held.emplace_back(socket, path);
            else
                answer(socket, path);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket* socket, const QString& path)
    {
        if (path == QLatin1String(kSilent))
            return;
        QByteArray status = "200 OK";
        QByteArray content = body;
        if (path == QLatin1String(kMissing) || gone.contains(path)) {
            status = "404 Not Found";
            content = "no such voice";
        } else if (path == QLatin1String(kHuge)) {
            content = QByteArray(5 * 1024 * 1024, '\x3C');
        } else if (path == QLatin1String(kEmpty)) {
            content.clear();
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: "
                      + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n"
                      + content);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, int> m_requests;
    int m_total = 0;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> m_held;
};

} // namespace falen::test
