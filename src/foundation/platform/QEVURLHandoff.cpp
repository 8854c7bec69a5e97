#include "foundation/platform/QEVURLHandoff.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

// One URL per connection: its UTF-8 bytes followed by a newline.

QEVURLHandoff::QEVURLHandoff(QObject* parent) : QObject(parent) {}

QEVURLHandoff::~QEVURLHandoff() = default;

QString QEVURLHandoff::serverName()
{
    // The documents folder is the user's own, so its hash tells clients of different users and
    // of different folders apart.
    const QByteArray root = QEVEnvironment::documentsRoot().toUtf8();
    return QStringLiteral("falen-")
           + QString::fromLatin1(
               QCryptographicHash::hash(root, QCryptographicHash::Sha256).toHex().left(24));
}

bool QEVURLHandoff::listen(Handler handler)
{
    m_handler = std::move(handler);
    const QString name = serverName();
    // Listening would take the name over from a live client, so ask first whether one answers.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    m_server = std::make_unique<QLocalServer>();
    // Only this user may hand URLs to the client.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A socket left behind by a client that crashed answers nobody: take it over.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            qCWarning(lcFalen) << "url handoff: cannot listen:" << m_server->errorString();
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &QEVURLHandoff::receive);
    return true;
}

void QEVURLHandoff::receive()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxURLBytes + 1 && !socket->canReadLine()) {
                qCWarning(lcFalen) << "url handoff: dropping an over-long URL";
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(kMaxURLBytes + 2).trimmed();
            socket->disconnectFromServer();
            const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
            if (line.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
                qCWarning(lcFalen) << "url handoff: ignoring an invalid URL";
                return;
            }
            if (m_handler)
                m_handler(url);
        });
    }
}

bool QEVURLHandoff::sendToRunningClient(const QUrl& url, int timeoutMs)
{
    const QByteArray bytes = url.toEncoded();
    if (!url.isValid() || bytes.size() > kMaxURLBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(bytes + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}
