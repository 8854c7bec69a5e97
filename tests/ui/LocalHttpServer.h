#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace falen::test {

//! A loopback HTTP server for one test: answers GET requests for the paths it was given (or for
//! any path under a prefix it was given), 404 for others, and counts the requests. It can stop
//! listening and listen again on its port, as a server that was down and came up.
class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        //! Where a redirect sends the browser (its "Location").
        QByteArray location = {};
    };

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    void setAnswer(const QString& path, Answer answer) { m_answers.insert(path, answer); }
    void setBody(const QString& path, const QByteArray& body) { setAnswer(path, {200, body}); }
    //! The answer for every path that starts with `prefix` and has no answer of its own.
    void setAnswerUnder(const QString& prefix, Answer answer) { m_prefixes.insert(prefix, answer); }
    QUrl url(const QString& path) const
    {
        const quint16 port = m_server.isListening() ? m_server.serverPort() : m_port;
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    int requestCount(const QString& path) const { return m_requests.value(path); }
    //! Requests for paths that start with `prefix`, with whatever the client added to them (a
    //! token, a query).
    int requestCountUnder(const QString& prefix) const
    {
        int count = 0;
        for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
            if (it.key().startsWith(prefix))
                count += it.value();
        }
        return count;
    }
    //! Connections to the port are refused until resume().
    void stop()
    {
        m_port = m_server.serverPort();
        m_server.close();
    }
    bool resume() { return m_server.listen(QHostAddress::LocalHost, m_port); }

private:
    void serve(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
            m_pending[socket] += socket->readAll();
            const QByteArray& request = m_pending[socket];
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(line.value(1));
            m_pending.remove(socket);
            ++m_requests[path];
            Answer answer = m_answers.value(path, Answer{404, "missing", "text/plain"});
            if (!m_answers.contains(path)) {
                for (auto it = m_prefixes.cbegin(); it != m_prefixes.cend(); ++it) {
                    if (path.startsWith(it.key()))
                        answer = it.value();
                }
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            reply += "Content-Type: " + answer.contentType + "\r\n";
            if (!answer.location.isEmpty())
                reply += "Location: " + answer.location + "\r\n";
            reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            reply += answer.body;
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Answer> m_answers;
    QHash<QString, Answer> m_prefixes;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace falen::test
