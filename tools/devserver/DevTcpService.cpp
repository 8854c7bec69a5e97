/*
 * Accepts loopback TCP connections and gives each a session that turns the byte stream into
 * requests and runs them through a command table. Bytes pass from readFrames() to dispatch(),
 * where configured faults may refuse, ignore or cut a request, and on to handle(), which calls the
 * registered handler. Handlers answer through send(), which writes the encrypted frame or holds it
 * back for a planned cut or for reversed history pages. Sessions are children of the service,
 * share its store, command table and fault settings, and are deleted once their socket
 * disconnects.
 */
#include "devserver/DevTcpService.h"

#include "devserver/DevStore.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "network/QEVData.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <SQLiteCpp/Exception.h>

#include <utility>

namespace falen::devserver {

namespace {

QString hexCode(qint16 command)
{
    // The cast to quint16 keeps a negative command from printing with a minus sign; 0x0105 comes
    // out as "0x0105", padded to four digits.
    return QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'));
}

//! The request a frame carries, without the zeros that pad it: a body ends where the client's
//! ends, so a request cut short or carrying more is seen as such. Nothing for a frame whose
//! padding count does not name zeros at its end.
std::optional<QEVMessagePacket> requestInFrame(QByteArray frame)
{
    if (frame.size() <= QEVMessagePacket::kFrameHeadBytes)
        return std::nullopt;
    // The padding count is the last byte of the frame head. It is read here because the next line
    // moves the frame away.
    const int padding = quint8(frame.at(QEVMessagePacket::kFrameHeadBytes - 1));
    std::optional<QEVMessagePacket> packet = QEVMessagePacket::decryptFromData(std::move(frame));
    if (!packet || padding > 8 || padding > packet->data().size())
        return std::nullopt;
    QByteArray data = packet->data();
    // With 24 decrypted bytes and a padding count of 3, the body is 21 bytes long and bytes 21 to
    // 23 must be zero.
    const qsizetype length = data.size() - padding;
    for (qsizetype i = length; i < data.size(); ++i) {
        if (data.at(i) != 0)
            return std::nullopt;
    }
    data.truncate(length);
    return QEVMessagePacket(data);
}

} // namespace

// The frame reader's limit comes from the configuration, with 16 << 20 = 16777216 as the default.
DevSession::DevSession(QTcpSocket* socket, DevTcpService& service)
    : QObject(&service)
    , m_socket(socket)
    , m_service(service)
    , m_reader(FalenConfig::instance().integer64(QStringLiteral("server/maxFrameBytes"), 16 << 20))
{
    // The session takes the socket over from the server, so both are destroyed together.
    socket->setParent(this);
    // Replies go out at once: request-reply chains (one cloud page after another) must not wait
    // for delayed acknowledgements.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &DevSession::readFrames);
    // Deletion is deferred because abort() can emit disconnected while a method of this session is
    // still running.
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

DevSession::~DevSession() = default;

QEVMessagePacket DevSession::reply(qint16 command, qint16 result)
{
    QEVMessagePacket packet;
    packet.appendShort(command);
    packet.appendShort(result);
    return packet;
}

QEVMessagePacket DevSession::failure(qint16 command, qint16 result, const QString& text)
{
    QEVMessagePacket packet = reply(command, result);
    packet.appendUTF8String(text);
    return packet;
}

void DevSession::send(QEVMessagePacket packet)
{
    // Holding for a cut comes before holding history pages, so that drop() finds all output of the
    // cut request in m_held.
    if (m_held) {
        m_held->append(packet.encrypt());
        return;
    }
    constexpr qint16 kHistoryReply = 0x2113;
    // The command is the first short of a packet, as reply() lays it out, so it can be read back
    // before encryption.
    if (m_historyHeld && QEVData::readShort(packet.data(), 0) == kHistoryReply) {
        m_historyHeld->append(packet.encrypt());
        return;
    }
    write(packet.encrypt());
}

void DevSession::write(const QByteArray& frame)
{
    const int delay = m_service.faults().delayMs;
    if (delay > 0) {
        // The timer has the session as its context, so a session deleted in the meantime cancels
        // the write. The socket state is checked again because the connection may close during the
        // delay.
        QTimer::singleShot(delay, this, [this, frame] {
            if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
                m_socket->write(frame);
        });
        return;
    }
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(frame);
}

void DevSession::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

DevStore& DevSession::store() const
{
    return m_service.store();
}

void DevSession::signIn(qint64 userId, const QString& deviceId, qint64 sessionId)
{
    m_userId = userId;
    m_deviceId = deviceId;
    m_sessionId = sessionId;
}

void DevSession::signOut()
{
    // With user id 0 the connection no longer appears in sessionsOfUser(), and with session id 0 a
    // heartbeat records nothing.
    m_userId = 0;
    m_sessionId = 0;
}

void DevSession::readFrames()
{
    // TCP may split or join frames at any point, so the bytes go to the reader and the loop below
    // takes out whatever frames are complete.
    m_reader.append(m_socket->readAll());
    // The history pages asked in what was read together are answered in the reverse order.
    if (m_service.faults().historyReversed)
        m_historyHeld.emplace();
    while (std::optional<QByteArray> frame = m_reader.nextFrame()) {
        // Frames that arrived together with a cut request are discarded, as if they had not
        // crossed the link.
        if (m_dropped)
            return;
        std::optional<QEVMessagePacket> request = requestInFrame(std::move(*frame));
        if (!request) {
            qCWarning(lcFalen) << "malformed frame from a client dropped";
            continue;
        }
        dispatch(*request);
        if (!m_socket)
            return;
    }
    if (m_historyHeld) {
        // The exchange ends the holding before the frames are written. Pages answered as 1, 2, 3
        // leave as 3, 2, 1.
        const QList<QByteArray> held = *std::exchange(m_historyHeld, std::nullopt);
        for (auto frame = held.crbegin(); frame != held.crend(); ++frame)
            write(*frame);
    }
    if (m_reader.isBroken()) {
        qCWarning(lcFalen) << "client frame length" << m_reader.brokenLength()
                           << "outside the sane range; closing";
        // After a length outside the range there is no known start of a next frame, so the stream
        // cannot be resumed.
        m_socket->abort();
    }
}

void DevSession::dispatch(QEVMessagePacket& request)
{
    qint16 command = 0;
    try {
        command = request.readShort();
        request.readDouble(); // packet version
    } catch (const QEVPacketRangeError&) {
        qCWarning(lcFalen) << "request without its head dropped";
        return;
    }
    DevFaults& faults = m_service.faults();
    // Refusals and unanswered requests are settled before the cuts, so such a request reaches no
    // handler and does not count towards dropAfterFrames.
    if (const std::optional<DevFaults::Refusal> refusal = faults.takeRefusal(command)) {
        send(failure(refusal->replyCommand, refusal->result, refusal->text));
        return;
    }
    if (faults.takeUnanswered(command)) {
        qCInfo(lcFalen) << "request" << hexCode(command) << "left unanswered";
        return;
    }
    std::optional<DevFaults::Cut> cut;
    bool randomCut = false;
    // The counter is incremented last in the condition, so it counts just the requests that match
    // dropCommand while cuts remain. With dropAfterFrames 3 and dropCommand 0, the third counted
    // request of a connection is cut.
    if (faults.dropAfterFrames > 0 && faults.dropTimes > 0
        && (faults.dropCommand == 0 || faults.dropCommand == command)
        && ++m_countedFrames >= faults.dropAfterFrames) {
        cut = faults.nextCut();
    } else if (faults.dropChance > 0 && faults.dropTimes > 0 && m_loggedIn
               && faults.dropRandom.generateDouble() < faults.dropChance) {
        cut = faults.nextCut();
        randomCut = true;
    }
    using Cut = DevFaults::Cut;
    // These two cuts happen before the handler runs, so the request leaves no trace in the store.
    // A random cut before the request still lets earlier replies go out.
    if (cut == Cut::BeforeRequest || cut == Cut::InsideRequest) {
        drop(command, *cut, randomCut && cut == Cut::BeforeRequest);
        return;
    }
    // An engaged m_held makes send() collect the handler's output for drop() instead of writing
    // it.
    if (cut)
        m_held.emplace();
    handle(command, request);
    if (cut)
        drop(command, *cut, true);
}

void DevSession::handle(qint16 command, QEVMessagePacket& request)
{
    // Handlers refuse what needs a signed-in user; the log says which client asked too early.
    if (m_userId <= 0 && QEVMessagePacket::requestNeedsSignIn(command))
        qCInfo(lcFalen) << "request" << hexCode(command) << "before the sign-in";
    const DevCommandTable::Entry* entry = m_service.commands().find(command);
    if (!entry) {
        qCInfo(lcFalen) << "no handler for request" << hexCode(command);
        return;
    }
    // Set before the handler runs, because refuseMalformed() takes the command and reply code from
    // here, and m_malformed may still be true from the request before.
    m_command = command;
    m_reply = entry->reply;
    m_malformed = false;
    try {
        entry->handler(*this, request);
        // Every handler reads its whole body; one that leaves bytes unread misreads the wire.
        if (!m_malformed && request.currentPostion() < request.data().size())
            qCWarning(lcFalen) << "request" << hexCode(command) << "left"
                               << request.data().size() - request.currentPostion()
                               << "bytes unread";
    } catch (const QEVPacketRangeError&) {
        refuseMalformed("too short for its body");
    } catch (const SQLite::Exception& e) {
        // A store error is logged and the connection stays open; no failure reply is sent from
        // here.
        qCWarning(lcFalen) << "request" << hexCode(command) << "failed in the store:" << e.what();
    }
    // Checked after the handler, since it is the login handler that sets the user id.
    if (command == 0x1101 && m_userId > 0)
        m_loggedIn = true;
}

bool DevSession::requestEnds(const QEVMessagePacket& request)
{
    // The position is compared with the body without its padding, so surplus bytes are noticed
    // even when they are zero.
    if (request.currentPostion() >= request.data().size())
        return true;
    refuseMalformed("longer than its body");
    return false;
}

void DevSession::refuseMalformed(const char* why)
{
    m_malformed = true;
    qCWarning(lcFalen) << "request" << hexCode(m_command) << why << "; refused";
    // A command without a reply code, such as the heartbeat, is refused in the log alone.
    if (m_reply != DevCommandTable::kNoReply)
        send(failure(m_reply, kMalformedRequest, QStringLiteral("请求格式错误")));
}

void DevSession::drop(qint16 command, DevFaults::Cut cut, bool flushFirst)
{
    // The link breaks as a real one does: in either direction, whatever had not crossed is lost.
    DevFaults& faults = m_service.faults();
    --faults.dropTimes;
    ++faults.dropped;
    m_dropped = true;
    // Indexed by the value of the cut, so the texts must stay in the order of the enumerators.
    static const char* const kWhere[] = {"before handling it", "after handling it",
                                         "inside its frame", "inside the reply's frame"};
    qCInfo(lcFalen).noquote() << "dropping the connection at request" << hexCode(command)
                              << kWhere[int(cut)]
                              << QStringLiteral("(%1 so far)").arg(faults.dropped);
    const QList<QByteArray> held = m_held.value_or(QList<QByteArray>());
    m_held.reset();
    if (!m_socket)
        return;
    if (cut == DevFaults::Cut::InsideReply && !held.isEmpty()) {
        const QByteArray& frame = held.first();
        // The upper bound is exclusive: of a 40-byte frame 1 to 39 bytes are sent, so the client
        // gets a part but not the whole. A frame of one byte or less sends nothing.
        const int sent = frame.size() > 1 ? faults.dropRandom.bounded(1, int(frame.size())) : 0;
        m_socket->write(frame.left(sent));
    }
    // disconnectFromHost() first writes what the socket still has buffered, while abort() discards
    // it.
    if (flushFirst)
        m_socket->disconnectFromHost();
    else
        m_socket->abort();
}

DevTcpService::DevTcpService(DevStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_server(std::make_unique<QTcpServer>())
{
    // The table is filled before the server listens, so the first connection already finds its
    // handlers.
    registerAllCommands(m_commands);
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        // Several connections may be pending at once, so the queue is emptied. Each session
        // belongs to the service through its parent.
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            new DevSession(socket, *this);
    });
}

DevTcpService::~DevTcpService() = default;

quint16 DevTcpService::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    // Port 0 lets the system choose a free port, so the actual one is asked back from the server.
    return m_server->serverPort();
}

QString DevTcpService::httpAddress(const QString& address) const
{
    // The stored state cannot know the port the HTTP side got at this start.
    if (m_httpBase.isEmpty() || !address.startsWith(QLatin1Char('/')))
        return address;
    return m_httpBase + address;
}

QString DevTcpService::errorString() const
{
    return m_server->errorString();
}

QList<DevSession*> DevTcpService::sessionsOfUser(qint64 userId) const
{
    QList<DevSession*> sessions;
    for (DevSession* session : findChildren<DevSession*>(Qt::FindDirectChildrenOnly)) {
        // Connections without a sign-in carry user id 0, so a lookup for 0 must not match them.
        if (session->userId() == userId && userId > 0)
            sessions << session;
    }
    return sessions;
}

} // namespace falen::devserver
