#include "foundation/platform/QEVURLHandoff.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// One URL per connection: its UTF-8 bytes followed by a newline.

namespace {

QEVURLHandoff::PeerUidReader& peerUidReader()
{
    static QEVURLHandoff::PeerUidReader reader;
    return reader;
}

// A folder (not a link to one) of this user that nobody else may enter.
bool isPrivateFolderOfUser(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QEVURLHandoff::QEVURLHandoff(QObject* parent) : QObject(parent) {}

QEVURLHandoff::~QEVURLHandoff() = default;

QString QEVURLHandoff::socketDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolderOfUser(runtime))
        return runtime;
    const QString own = QEVEnvironment::documentsRoot() + QStringLiteral("/.handoff");
    if (QEVEnvironment::makePrivateDirectory(own) && isPrivateFolderOfUser(own))
        return own;
    qCWarning(lcFalen) << "url handoff: no private folder for the socket";
    return {};
}

QString QEVURLHandoff::serverName()
{
    const QString folder = socketDirectory();
    if (folder.isEmpty())
        return {};
    // Clients of different documents folders may share the runtime folder: the hash of the
    // documents folder tells their sockets apart. It is the folder's canonical path, as the
    // folder's lock is its file's: a start through a symbolic link or a ".." finds the client
    // that holds the folder.
    const QString documents = QEVEnvironment::documentsRoot();
    const QString canonical = QFileInfo(documents).canonicalFilePath();
    const QByteArray root = (canonical.isEmpty() ? documents : canonical).toUtf8();
    return folder + QStringLiteral("/falen-")
           + QString::fromLatin1(
               QCryptographicHash::hash(root, QCryptographicHash::Sha256).toHex().left(24))
           + QStringLiteral(".sock");
}

std::optional<uid_t> QEVURLHandoff::peerUid(qintptr descriptor)
{
    if (peerUidReader())
        return peerUidReader()(descriptor);
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

void QEVURLHandoff::setPeerUidReaderForTesting(PeerUidReader reader)
{
    peerUidReader() = std::move(reader);
}

bool QEVURLHandoff::isOwnPeer(QLocalSocket& socket, const char* what)
{
    const std::optional<uid_t> uid = peerUid(socket.socketDescriptor());
    if (uid && *uid == ::geteuid())
        return true;
    qCWarning(lcFalen).nospace() << "url handoff: refused " << what << " of "
                                 << (uid ? QString::number(*uid) : QStringLiteral("an unknown user"))
                                 << "; only user " << ::geteuid() << " may take part";
    socket.abort();
    return false;
}

bool QEVURLHandoff::listen(Handler handler)
{
    m_handler = std::move(handler);
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    // Listening would take the name over from a live client, so ask first whether one answers.
    // One that is not this user's has no business there: it is replaced.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500) && isOwnPeer(probe, "a listener"))
        return false;
    m_server = std::make_unique<QLocalServer>();
    // Only this user may hand URLs to the client: the socket lies in a folder only this user
    // may enter (socketDirectory), and each peer's user is checked (receive). The socket's own
    // access rights add nothing to that, and setting them costs a temporary folder made and
    // removed on every launch.
    if (!m_server->listen(name)) {
        // A socket left behind by a client that crashed, or another user's: take it over.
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
        if (!isOwnPeer(*socket, "a sender")) {
            socket->deleteLater();
            continue;
        }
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
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs) || !isOwnPeer(socket, "a listener"))
        return false;
    socket.write(bytes + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}
