#include "devserver/commands/ChatCommands.h"

#include "devserver/DevCommandTable.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/DevCommandSupport.h"
#include "devserver/commands/DevWire.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <memory>

namespace falen::devserver {

namespace {

using DevSupport::pushToUser;

// Wire facts shared with the client.
constexpr qint16 kSend = 0x2101;
constexpr qint16 kSendReply = 0x2102;
constexpr qint16 kPush = 0x2103;
constexpr qint16 kForwarded = 0x2105;
constexpr qint16 kAcknowledge = 0x2106;
constexpr qint16 kPull = 0x2107;
constexpr qint16 kPullReply = 0x2108;
constexpr qint16 kReceived = 0x2109;
constexpr qint16 kSessions = 0x2110;
constexpr qint16 kSessionsReply = 0x2111;
constexpr qint16 kHistory = 0x2112;
constexpr qint16 kHistoryReply = 0x2113;
constexpr qint16 kBannedWord = 3;
// History pages of the tips name no session position.
constexpr qint32 kTipsSessionIndex = -1;
// The tip kinds kept as tips: class notice, red flower, green leaf, homework. 30 names the
// performance list as a whole, whose records carry 31 and 32.
constexpr qint8 kPerformanceList = 30;
constexpr qint8 kNoticeList = 20;
constexpr qint8 kHomeworkList = 40;

bool isTipType(int sessionType)
{
    return sessionType == 20 || sessionType == 31 || sessionType == 32 || sessionType == 40;
}

// Copies of a message get ids of their own, far from the message ids, so a sender's own
// message and a received copy never share an id.
constexpr qint64 kCopyIdBase = 1000000000000LL;
// A send whose delivery no receiver could take.
constexpr qint16 kTooLong = 4;

// Delivery states of a copy: waiting on the server, handed to the receiver, acknowledged.
constexpr int kWaiting = 0;
constexpr int kForwardedState = 3;
constexpr int kReceivedState = 4;

void ensureSchema(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS chat_messages (id INTEGER PRIMARY KEY AUTOINCREMENT,
            sender INTEGER NOT NULL, session_type INTEGER NOT NULL, session_key TEXT NOT NULL,
            session_id INTEGER NOT NULL, kind INTEGER NOT NULL, length INTEGER NOT NULL,
            time_ms INTEGER NOT NULL, content BLOB NOT NULL, silent INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX IF NOT EXISTS chat_messages_session ON chat_messages (session_key, id);
        CREATE TABLE IF NOT EXISTS chat_copies (id INTEGER PRIMARY KEY,
            message_id INTEGER NOT NULL, receiver INTEGER NOT NULL, state INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS chat_copies_receiver ON chat_copies (receiver, state, id);
        CREATE INDEX IF NOT EXISTS chat_copies_message ON chat_copies (message_id);
        CREATE TABLE IF NOT EXISTS chat_session_members (session_key TEXT NOT NULL,
            user_id INTEGER NOT NULL, session_type INTEGER NOT NULL, first_message INTEGER NOT NULL,
            PRIMARY KEY (session_key, user_id));
        CREATE INDEX IF NOT EXISTS chat_session_members_user
            ON chat_session_members (user_id, session_type, first_message);
        CREATE TABLE IF NOT EXISTS banned_words (word TEXT PRIMARY KEY);
        CREATE TABLE IF NOT EXISTS chat_media (name TEXT PRIMARY KEY, bytes BLOB NOT NULL);
        CREATE TABLE IF NOT EXISTS chat_sends (sender INTEGER NOT NULL, device TEXT NOT NULL,
            client_id INTEGER NOT NULL, tip INTEGER NOT NULL, fingerprint BLOB NOT NULL,
            message_id INTEGER NOT NULL, time_ms INTEGER NOT NULL,
            PRIMARY KEY (sender, device, client_id, tip));
        CREATE INDEX IF NOT EXISTS chat_sends_time ON chat_sends (time_ms);
        CREATE TABLE IF NOT EXISTS chat_quick_asks (message_id INTEGER PRIMARY KEY);
        CREATE TABLE IF NOT EXISTS quick_replies (copy_id INTEGER PRIMARY KEY,
            content TEXT NOT NULL);
    )");
    ensureDeletionRecords(db);
}

QString joinIds(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

//! Copies handed to a connection and not acknowledged yet: a pull on that connection skips them,
//! the next connection gets them again.
struct ChatState : std::enable_shared_from_this<ChatState> {
    QHash<const DevSession*, QSet<qint64>> handedOut;
    QSet<SQLite::Database*> prepared;

    void prepare(DevSession& session)
    {
        SQLite::Database& db = session.store().database();
        if (!prepared.contains(&db)) {
            ensureSchema(db);
            prepared.insert(&db);
        }
        if (!handedOut.contains(&session)) {
            handedOut.insert(&session, {});
            // The service may outlive this state or the other way round.
            QObject::connect(&session, &QObject::destroyed,
                             [weak = weak_from_this(), key = &session] {
                                 if (const auto state = weak.lock())
                                     state->handedOut.remove(key);
                             });
        }
    }
};

// A stored message: its messageId is the server's id of the message itself.
using StoredMessage = DevMessageRecord;

std::optional<StoredMessage> messageById(SQLite::Database& db, qint64 id)
{
    SQLite::Statement q(db, R"(SELECT m.id, m.sender, m.session_type, m.session_id, m.kind,
        m.length, m.time_ms, m.content, m.silent, a.message_id IS NOT NULL FROM chat_messages m
        LEFT JOIN chat_quick_asks a ON a.message_id = m.id WHERE m.id = ?)");
    q.bind(1, std::int64_t(id));
    if (!q.executeStep())
        return std::nullopt;
    StoredMessage m;
    m.messageId = q.getColumn(0).getInt64();
    m.senderId = q.getColumn(1).getInt64();
    m.sessionType = qint8(q.getColumn(2).getInt());
    m.sessionId = q.getColumn(3).getInt64();
    m.kind = q.getColumn(4).getInt();
    m.length = q.getColumn(5).getInt();
    m.timeMs = q.getColumn(6).getInt64();
    m.content = QByteArray(static_cast<const char*>(q.getColumn(7).getBlob()),
                           q.getColumn(7).getBytes());
    m.silent = q.getColumn(8).getInt() != 0;
    m.reply = q.getColumn(9).getInt() ? 0 : -1;
    return m;
}

// Kinds whose bytes the service keeps as files and replaces by their addresses.
constexpr qint32 kPictureBit = 2;
constexpr qint32 kVoiceBit = 4;
// A news message: its content is the JSON text of its articles.
constexpr qint32 kNewsKind = 32;

// A news message's articles name their pictures and pages as paths on the HTTP side; they go out
// as addresses of this start's HTTP port.
QByteArray newsAddresses(const DevTcpService& service, const QByteArray& content)
{
    QJsonObject news = QJsonDocument::fromJson(content).object();
    if (news.isEmpty())
        return content;
    QJsonArray articles = news.value(QStringLiteral("articles")).toArray();
    for (QJsonValueRef value : articles) {
        QJsonObject article = value.toObject();
        for (const QString& key : {QStringLiteral("picUrl"), QStringLiteral("url")})
            article.insert(key, service.httpAddress(article.value(key).toString()));
        value = article;
    }
    news.insert(QStringLiteral("articles"), articles);
    return QJsonDocument(news).toJson(QJsonDocument::Compact);
}

// Stored media contents are paths on the HTTP side ("/media/NAME", a picture as its thumbnail,
// "#" and the full size); each goes out as an address of this start's HTTP port.
QByteArray mediaAddresses(const DevTcpService& service, const StoredMessage& m)
{
    if (m.kind == kNewsKind)
        return newsAddresses(service, m.content);
    if (!(m.kind & (kPictureBit | kVoiceBit)) || !m.content.startsWith('/'))
        return m.content;
    QStringList parts = QString::fromUtf8(m.content).split(QLatin1Char('#'));
    for (QString& part : parts)
        part = service.httpAddress(part);
    return parts.join(QLatin1Char('#')).toUtf8();
}

// The record of a stored message for the user whose copy (or, for the sender, message) is
// `recordId`. A receiver's copy of a message that asks for a quick reply says whether it was
// answered; the sender's own record asks nothing.
DevMessageRecord recordOf(const DevTcpService& service, const StoredMessage& m, qint64 recordId)
{
    DevMessageRecord r = m;
    r.messageId = recordId;
    r.content = mediaAddresses(service, m);
    if (recordId == m.messageId) {
        r.reply = -1;
    } else if (m.reply == 0) {
        SQLite::Statement q(service.store().database(),
                            "SELECT 1 FROM quick_replies WHERE copy_id = ?");
        q.bind(1, std::int64_t(recordId));
        r.reply = q.executeStep() ? 1 : 0;
    }
    return r;
}

void storeMedia(SQLite::Database& db, const QString& name, const QByteArray& bytes)
{
    SQLite::Statement q(db, "INSERT OR REPLACE INTO chat_media (name, bytes) VALUES (?, ?)");
    q.bind(1, name.toStdString());
    q.bind(2, bytes.constData(), int(bytes.size()));
    q.exec();
}

// Keeps the bytes of a picture or voice under names of their own and makes the message's content
// their paths. The thumbnail is the picture itself: the service does not scale pictures.
void keepMedia(SQLite::Database& db, StoredMessage& message)
{
    if (!(message.kind & (kPictureBit | kVoiceBit)) || message.content.isEmpty())
        return;
    const QByteArray bytes = message.content;
    const QString base = QString::fromLatin1(kChatMediaPath);
    const QString name = DevSupport::unguessableName();
    if (message.kind & kPictureBit) {
        const QString full = name + QStringLiteral(".webp");
        const QString thumbnail = name + QStringLiteral("_t.webp");
        storeMedia(db, full, bytes);
        storeMedia(db, thumbnail, bytes);
        message.content = (base + thumbnail + QLatin1Char('#') + base + full).toUtf8();
    } else {
        const QString voice = name + QStringLiteral(".amr");
        storeMedia(db, voice, bytes);
        message.content = (base + voice).toUtf8();
    }
    SQLite::Statement q(db, "UPDATE chat_messages SET content = ? WHERE id = ?");
    q.bind(1, message.content.constData(), int(message.content.size()));
    q.bind(2, std::int64_t(message.messageId));
    q.exec();
}

// An account or a public account: both send and receive chat messages.
bool userExists(SQLite::Database& db, qint64 userId)
{
    SQLite::Statement q(db, "SELECT 1 FROM users WHERE id = ?1 UNION SELECT 1 FROM "
                            "public_accounts WHERE id = ?1");
    q.bind(1, std::int64_t(userId));
    return q.executeStep();
}

//! Stores one message with a copy per receiver; the copies' ids by receiver, in order.
QList<QPair<qint64, qint64>> storeMessage(SQLite::Database& db, StoredMessage& message,
                                          const QString& sessionKey,
                                          const QList<qint64>& members,
                                          const QList<qint64>& receivers, int state)
{
    SQLite::Statement insert(db, R"(INSERT INTO chat_messages (sender, session_type, session_key,
        session_id, kind, length, time_ms, content, silent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
    insert.bind(1, std::int64_t(message.senderId));
    insert.bind(2, int(message.sessionType));
    insert.bind(3, sessionKey.toStdString());
    insert.bind(4, std::int64_t(message.sessionId));
    insert.bind(5, message.kind);
    insert.bind(6, message.length);
    insert.bind(7, std::int64_t(message.timeMs));
    insert.bind(8, message.content.constData(), int(message.content.size()));
    insert.bind(9, message.silent ? 1 : 0);
    insert.exec();
    message.messageId = db.getLastInsertRowid();

    SQLite::Statement member(db, R"(INSERT OR IGNORE INTO chat_session_members (session_key,
        user_id, session_type, first_message) VALUES (?, ?, ?, ?))");
    for (const qint64 userId : members) {
        member.bind(1, sessionKey.toStdString());
        member.bind(2, std::int64_t(userId));
        member.bind(3, int(message.sessionType));
        member.bind(4, std::int64_t(message.messageId));
        member.exec();
        member.reset();
    }
    QList<QPair<qint64, qint64>> copies;
    SQLite::Statement copy(db, R"(INSERT INTO chat_copies (id, message_id, receiver, state)
        VALUES ((SELECT COALESCE(MAX(id), ?) + 1 FROM chat_copies), ?, ?, ?))");
    for (const qint64 receiver : receivers) {
        copy.bind(1, std::int64_t(kCopyIdBase));
        copy.bind(2, std::int64_t(message.messageId));
        copy.bind(3, std::int64_t(receiver));
        copy.bind(4, state);
        copy.exec();
        copy.reset();
        copies.append({receiver, db.getLastInsertRowid()});
    }
    return copies;
}

// The sender learns that one copy reached its receiver's device (state 3).
void reportForwarded(DevTcpService& service, const StoredMessage& message, qint64 copyId)
{
    QEVMessagePacket push = DevSession::reply(kForwarded);
    push.appendLong(copyId);
    push.appendLong(QEVClock::currentMSecsSinceEpoch());
    pushToUser(service, message.senderId, push);
}

void setCopyState(SQLite::Database& db, qint64 copyId, int state)
{
    SQLite::Statement q(db, "UPDATE chat_copies SET state = ? WHERE id = ?");
    q.bind(1, state);
    q.bind(2, std::int64_t(copyId));
    q.exec();
}

// The push that hands a receiver its copy.
QEVMessagePacket pushOf(qint64 receiver, const DevMessageRecord& record)
{
    QEVMessagePacket push = DevSession::reply(kPush);
    push.appendLong(receiver);
    DevWire::appendMessageRecords(push, {record});
    return push;
}

// Whether the push of the message fits in a frame its receivers take (the pull reply and the
// history page around one record are smaller). A receiver refuses a longer frame and reconnects,
// and nothing after it would ever reach that receiver.
bool deliveryFits(const DevTcpService& service, const StoredMessage& message, qint64 copyId)
{
    const qsizetype bytes = pushOf(0, recordOf(service, message, copyId)).data().size();
    return DevWire::frameLength(bytes) <= DevWire::maxFrameLength();
}

// Receivers that are connected get the message at once; the others pull it later.
void deliver(ChatState& state, DevSession& session, const StoredMessage& message,
             const QList<QPair<qint64, qint64>>& copies)
{
    SQLite::Database& db = session.store().database();
    for (const auto& [receiver, copyId] : copies) {
        const QList<DevSession*> online = session.service().sessionsOfUser(receiver);
        if (online.isEmpty())
            continue;
        const QEVMessagePacket push =
            pushOf(receiver, recordOf(session.service(), message, copyId));
        for (DevSession* target : online) {
            state.prepare(*target);
            state.handedOut[target].insert(copyId);
            target->send(push);
        }
        setCopyState(db, copyId, kForwardedState);
        reportForwarded(session.service(), message, copyId);
    }
}

// A tip's receivers: every member of each named class (receiver type 1), or the named users
// (0); never the sender, each once.
QList<qint64> tipReceivers(DevSession& session, qint8 receiverType, const QList<qint64>& ids)
{
    QList<qint64> receivers;
    for (const qint64 id : ids) {
        const QList<qint64> users = receiverType == 1
            ? session.store().classMembers(id)
            : (userExists(session.store().database(), id) ? QList<qint64>{id} : QList<qint64>{});
        for (const qint64 user : users) {
            if (user != session.userId() && !receivers.contains(user))
                receivers << user;
        }
    }
    return receivers;
}

// The user ids a saved group of `ownerId` reaches, in member order. The group keeps the relation
// ids of its owner's address book; an entry of another book, or another owner's group, reaches
// nobody.
QList<qint64> savedGroupMembers(SQLite::Database& db, qint64 ownerId, qint64 groupId)
{
    if (!db.tableExists("custom_group_members") || !db.tableExists("custom_groups"))
        return {};
    SQLite::Statement q(db, R"(SELECT m.relation_id FROM custom_group_members m
        JOIN custom_groups g ON g.id = m.group_id WHERE g.id = ? AND g.owner = ?
        ORDER BY m.position)");
    q.bind(1, std::int64_t(groupId));
    q.bind(2, std::int64_t(ownerId));
    const qint64 base = contactRelationId(ownerId, 0);
    const qint64 span = contactRelationId(1, 0);
    QList<qint64> users;
    while (q.executeStep()) {
        const qint64 user = q.getColumn(0).getInt64() - base;
        if (user > 0 && user < span)
            users << user;
    }
    return users;
}

void sendReply(DevSession& session, qint64 clientMessageId, const StoredMessage& message,
               const QList<QPair<qint64, qint64>>& copies)
{
    QEVMessagePacket reply = DevSession::reply(kSendReply);
    reply.appendLong(clientMessageId);
    reply.appendLong(message.messageId);
    reply.appendByte(message.sessionType);
    reply.appendLong(message.sessionId);
    reply.appendShort(int(copies.size()));
    for (const auto& [receiver, copyId] : copies) {
        reply.appendLong(receiver);
        reply.appendLong(copyId);
    }
    reply.appendLong(message.timeMs);
    // A picture or voice is answered with the addresses it is kept at; other kinds with none.
    const QByteArray addresses =
        message.kind & (kPictureBit | kVoiceBit) ? mediaAddresses(session.service(), message)
                                                 : QByteArray();
    reply.appendInt(qint32(addresses.size()));
    reply.appendData(addresses);
    session.send(std::move(reply));
}

// How long a send is remembered to answer its repeats. The client sends a message again on a new
// connection when the answer to it was lost, or when the user taps a message shown as not sent,
// which may be much later.
constexpr qint64 kRepeatWindowMs = 24LL * 3600 * 1000;

//! One send as its client names it: sender, device, local id, and whether the local id is one of
//! the tips or of the chat messages (the client numbers them apart). `fingerprint` is what the
//! send carries: local ids start again after the client's data is reset, so a key that comes
//! back with another message names a new send.
struct SendKey {
    qint64 sender = 0;
    QString device;
    qint64 clientId = 0;
    bool tip = false;
    QByteArray fingerprint;
};

QByteArray fingerprintOf(qint8 receiverType, const QList<qint64>& ids, const StoredMessage& m,
                         qint32 msgtype)
{
    QEVMessagePacket fields;
    fields.appendByte(receiverType);
    for (const qint64 id : ids)
        fields.appendLong(id);
    fields.appendInt(m.kind);
    fields.appendInt(m.length);
    fields.appendInt(msgtype);
    fields.appendByte(m.sessionType);
    fields.appendData(m.content);
    return QCryptographicHash::hash(fields.data(), QCryptographicHash::Sha256);
}

// The message stored by the send this one repeats, if any.
std::optional<StoredMessage> repeatedMessage(SQLite::Database& db, const SendKey& key)
{
    SQLite::Statement q(db, R"(SELECT message_id FROM chat_sends WHERE sender = ? AND device = ?
        AND client_id = ? AND tip = ? AND fingerprint = ? AND time_ms >= ?)");
    q.bind(1, std::int64_t(key.sender));
    q.bind(2, key.device.toStdString());
    q.bind(3, std::int64_t(key.clientId));
    q.bind(4, key.tip ? 1 : 0);
    q.bind(5, key.fingerprint.constData(), int(key.fingerprint.size()));
    q.bind(6, std::int64_t(QEVClock::currentMSecsSinceEpoch() - kRepeatWindowMs));
    if (!q.executeStep())
        return std::nullopt;
    return messageById(db, q.getColumn(0).getInt64());
}

void rememberSend(SQLite::Database& db, const SendKey& key, qint64 messageId, qint64 nowMs)
{
    SQLite::Statement forget(db, "DELETE FROM chat_sends WHERE time_ms < ?");
    forget.bind(1, std::int64_t(nowMs - kRepeatWindowMs));
    forget.exec();
    SQLite::Statement q(db, R"(REPLACE INTO chat_sends (sender, device, client_id, tip,
        fingerprint, message_id, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?))");
    q.bind(1, std::int64_t(key.sender));
    q.bind(2, key.device.toStdString());
    q.bind(3, std::int64_t(key.clientId));
    q.bind(4, key.tip ? 1 : 0);
    q.bind(5, key.fingerprint.constData(), int(key.fingerprint.size()));
    q.bind(6, std::int64_t(messageId));
    q.bind(7, std::int64_t(nowMs));
    q.exec();
}

// The copies of a stored message by receiver, in the order its first answer named them.
QList<QPair<qint64, qint64>> copiesOf(SQLite::Database& db, qint64 messageId)
{
    SQLite::Statement q(db,
                        "SELECT receiver, id FROM chat_copies WHERE message_id = ? ORDER BY id");
    q.bind(1, std::int64_t(messageId));
    QList<QPair<qint64, qint64>> copies;
    while (q.executeStep())
        copies.append({q.getColumn(0).getInt64(), q.getColumn(1).getInt64()});
    return copies;
}

// Stores an accepted send, answers it and hands it to the receivers.
void accept(ChatState& state, DevSession& session, const SendKey& key, StoredMessage& message,
            const QString& sessionKey, const QList<qint64>& members,
            const QList<qint64>& receivers)
{
    SQLite::Database& db = session.store().database();
    SQLite::Transaction transaction(db);
    const QList<QPair<qint64, qint64>> copies =
        storeMessage(db, message, sessionKey, members, receivers, kWaiting);
    keepMedia(db, message);
    // Refused as a real server does, before anything of it is kept (the transaction is not
    // committed): the sender's message shows as not sent.
    if (!deliveryFits(session.service(), message, copies.first().second)) {
        qCInfo(lcFalen) << "send" << key.clientId << "of user" << key.sender
                        << "refused: its delivery passes the frame cap";
        session.send(DevSession::failure(kSendReply, kTooLong,
                                         QStringLiteral("内容太长，无法发送")));
        return;
    }
    rememberSend(db, key, message.messageId, message.timeMs);
    transaction.commit();
    sendReply(session, key.clientId, message, copies);
    deliver(state, session, message, copies);
}

// Tips keep their kind and reach every receiver; they belong to no chat session. Only a teacher
// of the class, or a manager of its board, sends them: to the class, or to its members.
void sendTip(ChatState& state, DevSession& session, const SendKey& key, qint8 receiverType,
             const QList<qint64>& ids, StoredMessage& message)
{
    const DevStore& store = session.store();
    const bool allowed = std::all_of(ids.cbegin(), ids.cend(), [&](qint64 id) {
        return receiverType == 1 ? store.teachesClass(session.userId(), id)
                                 : store.teachesClassOf(session.userId(), id);
    });
    if (!allowed) {
        DevSupport::refuse(session, kSendReply);
        return;
    }
    const QList<qint64> receivers = tipReceivers(session, receiverType, ids);
    if (receivers.isEmpty()) {
        session.send(DevSession::failure(kSendReply, 2, QStringLiteral("没有可以接收的联系人")));
        return;
    }
    message.sessionId = 0;
    accept(state, session, key, message, QStringLiteral("t:%1").arg(message.sessionType), {},
           receivers);
}

// Whether the signed-in user may start a person chat with `otherId`: they share a class (a
// teacher and a parent of one class among them), are friends either way, or the other is a public
// account the user follows. Oneself is left out of every chat anyway.
bool mayChatWith(DevSession& session, qint64 otherId)
{
    const qint64 userId = session.userId();
    const DevStore& store = session.store();
    if (otherId == userId || store.shareClass(userId, otherId))
        return true;
    const QList<DevPublicAccount> followed = store.publicAccountsOf(userId);
    if (std::any_of(followed.cbegin(), followed.cend(),
                    [otherId](const DevPublicAccount& a) { return a.accountId == otherId; }))
        return true;
    SQLite::Database& db = store.database();
    ensureAddressBookSchema(db);
    SQLite::Statement q(db, R"(SELECT 1 FROM friendships WHERE (owner = ? AND friend_id = ?)
        OR (owner = ? AND friend_id = ?))");
    q.bind(1, std::int64_t(userId));
    q.bind(2, std::int64_t(otherId));
    q.bind(3, std::int64_t(otherId));
    q.bind(4, std::int64_t(userId));
    return q.executeStep();
}

void send(ChatState& state, DevSession& session, QEVMessagePacket& request)
{
    const qint64 clientMessageId = request.readLong();
    const qint8 receiverType = request.readByte();
    const qint16 count = request.readShort();
    QList<qint64> ids;
    for (qint16 i = 0; i < count; ++i)
        ids << request.readLong();
    StoredMessage message;
    message.kind = request.readInt();
    if (message.kind & 6)
        request.readUTF8String(); // suffix
    if (message.kind & 4)
        message.length = request.readInt();
    const qint32 contentLength = request.readInt();
    if (contentLength > 0)
        message.content = request.readData(contentLength);
    const qint32 msgtype = request.readInt();
    message.sessionType = request.readByte();
    if (!session.requestEnds(request))
        return;

    if (session.userId() <= 0) {
        session.send(DevSession::failure(kSendReply, 1, QStringLiteral("请先登录")));
        return;
    }
    SQLite::Database& db = session.store().database();
    const bool isChat = message.sessionType >= 0 && message.sessionType <= 2;
    const SendKey key{session.userId(), session.deviceId(), clientMessageId, !isChat,
                      fingerprintOf(receiverType, ids, message, msgtype)};
    // Every send as it crossed the wire, repeats too, named by its fingerprint's start: what a
    // test or the soak counts writes by.
    qCInfo(lcFalen).noquote() << "send" << clientMessageId << "of user" << session.userId()
                              << "received," << key.fingerprint.left(6).toHex();
    // A repeat of a stored send (its answer was lost) gets the first answer again; it is neither
    // stored nor handed to the receivers a second time.
    if (const std::optional<StoredMessage> stored = repeatedMessage(db, key)) {
        qCInfo(lcFalen) << "send" << clientMessageId << "of user" << session.userId()
                        << "repeated; answered as message" << stored->messageId;
        sendReply(session, clientMessageId, *stored, copiesOf(db, stored->messageId));
        return;
    }
    // Only the class's own members talk in its group.
    if (receiverType == 1 && ids.size() == 1
        && !DevSupport::requireClassMember(session, ids.first(), kSendReply))
        return;
    // The refusal names the client's message id before ":" and the banned words after it.
    if (const QString banned = DevSupport::bannedWordsIn(db, QString::fromUtf8(message.content)); !banned.isEmpty()) {
        session.send(DevSession::failure(kSendReply, kBannedWord,
                                         QStringLiteral("%1:%2").arg(clientMessageId).arg(banned)));
        return;
    }
    message.senderId = session.userId();
    message.timeMs = QEVClock::currentMSecsSinceEpoch();
    if (!isChat) {
        // Any other kind is a tip (the performance list's 30 among them), which only a teacher
        // sends; one the service does not keep is refused from anyone.
        if (isTipType(message.sessionType)) {
            DevFaults& faults = session.service().faults();
            if (faults.tipsOfOneMillisecond) {
                if (faults.tipTimeMs == 0)
                    faults.tipTimeMs = message.timeMs;
                message.timeMs = faults.tipTimeMs;
            }
            sendTip(state, session, key, receiverType, ids, message);
        }
        else
            DevSupport::refuse(session, kSendReply);
        return;
    }
    // A person chat reaches only people the sender knows: a class-mate, a teacher or parent of a
    // shared class, a friend, or a public account the sender follows.
    if (receiverType == 0
        && !std::all_of(ids.cbegin(), ids.cend(),
                        [&](qint64 id) { return mayChatWith(session, id); })) {
        DevSupport::refuse(session, kSendReply);
        return;
    }

    QList<qint64> receivers;
    QString sessionKey;
    QList<qint64> members;
    if (receiverType == 1 && ids.size() == 1) {
        receivers = session.store().classMembers(ids.first());
        members = receivers;
        receivers.removeAll(message.senderId);
        message.sessionType = 1;
        message.sessionId = ids.first();
        sessionKey = QStringLiteral("c:%1").arg(ids.first());
    } else if (receiverType == 0) {
        for (const qint64 id : ids) {
            if (id != message.senderId && userExists(db, id) && !receivers.contains(id))
                receivers << id;
        }
        members = receivers;
        members << message.senderId;
        message.sessionType = 0;
        message.sessionId = message.senderId;
        sessionKey = QStringLiteral("p:%1").arg(joinIds(members));
    } else if (receiverType == 2 && ids.size() == 1) {
        for (const qint64 id : savedGroupMembers(db, message.senderId, ids.first())) {
            if (id != message.senderId && userExists(db, id) && !receivers.contains(id))
                receivers << id;
        }
        members = receivers;
        members << message.senderId;
        message.sessionType = 2;
        message.sessionId = ids.first();
        sessionKey = QStringLiteral("g:%1").arg(ids.first());
    }
    if (receivers.isEmpty()) {
        session.send(DevSession::failure(kSendReply, 2, QStringLiteral("没有可以接收的联系人")));
        return;
    }
    accept(state, session, key, message, sessionKey, members, receivers);
}

void acknowledge(ChatState& state, DevSession& session, QEVMessagePacket& request)
{
    const qint64 copyId = request.readLong();
    if (!session.requestEnds(request))
        return;
    SQLite::Database& db = session.store().database();
    SQLite::Statement q(db, "SELECT message_id, state FROM chat_copies WHERE id = ? AND receiver = ?");
    q.bind(1, std::int64_t(copyId));
    q.bind(2, std::int64_t(session.userId()));
    if (!q.executeStep())
        return;
    const qint64 messageId = q.getColumn(0).getInt64();
    const int copyState = q.getColumn(1).getInt();
    state.handedOut[&session].remove(copyId);
    if (copyState == kReceivedState)
        return;
    setCopyState(db, copyId, kReceivedState);
    if (const std::optional<StoredMessage> message = messageById(db, messageId)) {
        QEVMessagePacket push = DevSession::reply(kReceived);
        push.appendLong(copyId);
        push.appendLong(QEVClock::currentMSecsSinceEpoch());
        pushToUser(session.service(), message->senderId, push);
    }
}

void pull(ChatState& state, DevSession& session, QEVMessagePacket& request)
{
    const int wanted = std::clamp<int>(request.readByte(), 0, 127);
    if (!session.requestEnds(request))
        return;
    if (session.userId() <= 0) {
        session.send(DevSession::failure(kPullReply, 1, QStringLiteral("请先登录")));
        return;
    }
    SQLite::Database& db = session.store().database();
    QSet<qint64>& handedOut = state.handedOut[&session];
    const bool repeat = session.service().faults().pullRepeatsUnacknowledged;
    SQLite::Statement q(db, R"(SELECT id, message_id, state FROM chat_copies
        WHERE receiver = ? AND state < ? ORDER BY id)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, kReceivedState);
    QList<DevMessageRecord> records;
    QList<QPair<StoredMessage, qint64>> newlyForwarded;
    qint32 remain = 0;
    DevWire::ReplyBudget budget;
    bool full = false;
    while (q.executeStep()) {
        const qint64 copyId = q.getColumn(0).getInt64();
        if (handedOut.contains(copyId) && !repeat)
            continue;
        if (full || records.size() >= wanted) {
            ++remain;
            continue;
        }
        const std::optional<StoredMessage> message = messageById(db, q.getColumn(1).getInt64());
        if (!message)
            continue;
        DevMessageRecord record = recordOf(session.service(), *message, copyId);
        if (!budget.take(record)) {
            // The rest waits for the next pull, in its order.
            full = true;
            ++remain;
            continue;
        }
        records << std::move(record);
        handedOut.insert(copyId);
        if (q.getColumn(2).getInt() == kWaiting)
            newlyForwarded.append({*message, copyId});
    }
    QEVMessagePacket reply = DevSession::reply(kPullReply);
    reply.appendInt(remain);
    DevWire::appendMessageRecords(reply, records);
    session.send(std::move(reply));
    for (const auto& [message, copyId] : newlyForwarded) {
        setCopyState(db, copyId, kForwardedState);
        reportForwarded(session.service(), message, copyId);
    }
}

struct UserSession {
    QString key;
    QList<qint64> receiverIds;
};

// The user's sessions of one type, oldest first: positions stay put when new sessions come.
QList<UserSession> sessionsOf(SQLite::Database& db, qint64 userId, int sessionType)
{
    SQLite::Statement q(db, R"(SELECT session_key FROM chat_session_members
        WHERE user_id = ? AND session_type = ? ORDER BY first_message)");
    q.bind(1, std::int64_t(userId));
    q.bind(2, sessionType);
    QList<UserSession> sessions;
    while (q.executeStep()) {
        UserSession s;
        s.key = QString::fromStdString(q.getColumn(0).getString());
        const QStringList parts = s.key.mid(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            const qint64 id = part.toLongLong();
            if (sessionType != 0 || id != userId)
                s.receiverIds << id;
        }
        sessions << s;
    }
    return sessions;
}

void sessionList(ChatState&, DevSession& session, QEVMessagePacket& request)
{
    if (!session.requestEnds(request))
        return;
    if (session.userId() <= 0) {
        session.send(DevSession::failure(kSessionsReply, 1, QStringLiteral("请先登录")));
        return;
    }
    SQLite::Database& db = session.store().database();
    QEVMessagePacket reply = DevSession::reply(kSessionsReply);
    for (int type = 0; type < 3; ++type) {
        const QList<UserSession> sessions = sessionsOf(db, session.userId(), type);
        reply.appendInt(qint32(sessions.size()));
        for (const UserSession& s : sessions) {
            reply.appendInt(qint32(s.receiverIds.size()));
            for (const qint64 id : s.receiverIds)
                reply.appendLong(id);
        }
    }
    session.send(std::move(reply));
}

// The session index a history page carries back: the one asked for, unless the service is told
// to answer with 0, as one that leaves the field unused.
qint32 replyIndex(DevSession& session, qint32 asked)
{
    return session.service().faults().historyIndexZero ? 0 : asked;
}

// One page of tips of a list (30 gives 31 and 32) the user received or sent, newest first, at or
// before the given time (0: the newest).
QEVMessagePacket tipsPage(DevSession& session, qint8 listType, qint64 beforeMs, int length)
{
    SQLite::Database& db = session.store().database();
    const int first = listType == kPerformanceList ? 31 : listType;
    const int second = listType == kPerformanceList ? 32 : listType;
    SQLite::Statement q(db, R"(SELECT m.id, c.id FROM chat_messages m
        LEFT JOIN chat_copies c ON c.message_id = m.id AND c.receiver = ?1
        WHERE m.session_type IN (?2, ?3) AND (c.id IS NOT NULL OR m.sender = ?1)
        AND (?4 = 0 OR m.time_ms <= ?4) ORDER BY m.time_ms DESC, m.id DESC LIMIT ?5)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, first);
    q.bind(3, second);
    q.bind(4, std::int64_t(beforeMs));
    q.bind(5, length);
    QList<DevMessageRecord> records;
    DevWire::ReplyBudget budget;
    while (q.executeStep()) {
        const std::optional<StoredMessage> message = messageById(db, q.getColumn(0).getInt64());
        if (!message)
            continue;
        // The receiver's copy id is the id its push carried.
        DevMessageRecord record = recordOf(session.service(), *message,
                                           q.getColumn(1).isNull() ? message->messageId
                                                                   : q.getColumn(1).getInt64());
        // The page ends early; the next one starts at its last tip's time.
        if (!budget.take(record))
            break;
        records << std::move(record);
    }
    QEVMessagePacket reply = DevSession::reply(kHistoryReply);
    reply.appendByte(listType);
    reply.appendInt(replyIndex(session, kTipsSessionIndex));
    DevWire::appendMessageRecords(reply, records);
    return reply;
}

// One page of a session of the list 0x2111 gave, newest first, before the given time (0: the
// newest); a failure when the user has no such session.
QEVMessagePacket sessionPage(DevSession& session, qint8 sessionType, qint32 sessionIndex,
                             qint64 beforeMs, int length)
{
    SQLite::Database& db = session.store().database();
    // The session at that position of the list 0x2111 gave.
    SQLite::Statement at(db, R"(SELECT session_key FROM chat_session_members
        WHERE user_id = ? AND session_type = ? ORDER BY first_message LIMIT 1 OFFSET ?)");
    at.bind(1, std::int64_t(session.userId()));
    at.bind(2, int(sessionType));
    at.bind(3, sessionIndex);
    if (sessionIndex < 0 || !at.executeStep())
        return DevSession::failure(kHistoryReply, 2, QStringLiteral("会话不存在"));
    const std::string sessionKey = at.getColumn(0).getString();
    // The user's own messages and the copies she received, without what she deleted: a message
    // by its id or copy id, the whole session up to the time she deleted it.
    SQLite::Statement q(db, R"(SELECT m.id, c.id FROM chat_messages m
        LEFT JOIN chat_copies c ON c.message_id = m.id AND c.receiver = ?1
        WHERE m.session_key = ?2 AND (?3 = 0 OR m.time_ms < ?3)
        AND (m.sender = ?1 OR c.id IS NOT NULL)
        AND NOT EXISTS (SELECT 1 FROM deleted_history d WHERE d.owner = ?1 AND d.item_type = 0
            AND ((m.sender = ?1 AND d.kind = 0 AND d.item_id = m.id)
                 OR (m.sender <> ?1 AND d.kind = 1 AND d.item_id = c.id)))
        AND NOT EXISTS (SELECT 1 FROM deleted_sessions s WHERE s.owner = ?1
            AND s.session_type = ?4 AND s.session_index = ?5 AND s.before_ms >= m.time_ms)
        ORDER BY m.id DESC LIMIT ?6)");
    q.bind(1, std::int64_t(session.userId()));
    q.bind(2, sessionKey);
    q.bind(3, std::int64_t(beforeMs));
    q.bind(4, int(sessionType));
    q.bind(5, sessionIndex);
    q.bind(6, length);
    QList<QPair<qint64, qint64>> found;
    while (q.executeStep()) {
        found.append({q.getColumn(0).getInt64(),
                      q.getColumn(1).isNull() ? 0 : q.getColumn(1).getInt64()});
    }
    QList<DevMessageRecord> records;
    DevWire::ReplyBudget budget;
    for (const auto& [id, copyId] : std::as_const(found)) {
        const std::optional<StoredMessage> message = messageById(db, id);
        if (!message)
            continue;
        // The receiver's copy id is the id its push carried.
        const qint64 recordId =
            message->senderId == session.userId() ? message->messageId : copyId;
        DevMessageRecord record = recordOf(session.service(), *message, recordId);
        // The page ends early; the next one asks before its oldest message.
        if (!budget.take(record))
            break;
        records << std::move(record);
    }
    QEVMessagePacket reply = DevSession::reply(kHistoryReply);
    reply.appendByte(sessionType);
    reply.appendInt(replyIndex(session, sessionIndex));
    DevWire::appendMessageRecords(reply, records);
    return reply;
}

QEVMessagePacket historyReply(DevSession& session, qint8 sessionType, qint32 sessionIndex,
                              qint64 beforeMs, int length)
{
    return sessionIndex == kTipsSessionIndex
        ? tipsPage(session, sessionType, beforeMs, length)
        : sessionPage(session, sessionType, sessionIndex, beforeMs, length);
}

// The newest page of a session other than the one asked: another list of tips, the next session
// of the type, or, when the user has no other, one of a session she does not have.
QEVMessagePacket otherSessionsPage(DevSession& session, qint8 sessionType, qint32 sessionIndex,
                                   int length)
{
    if (sessionIndex == kTipsSessionIndex) {
        const qint8 other = sessionType == kHomeworkList ? kNoticeList : kHomeworkList;
        return tipsPage(session, other, 0, length);
    }
    const qsizetype sessions =
        sessionsOf(session.store().database(), session.userId(), sessionType).size();
    if (sessions < 2) {
        QEVMessagePacket reply = DevSession::reply(kHistoryReply);
        reply.appendByte(sessionType);
        reply.appendInt(replyIndex(session, sessionIndex + 1));
        DevWire::appendMessageRecords(reply, {});
        return reply;
    }
    return sessionPage(session, sessionType, qint32((sessionIndex + 1) % sessions), 0, length);
}

void historyPage(ChatState&, DevSession& session, QEVMessagePacket& request)
{
    const qint8 sessionType = request.readByte();
    const qint32 sessionIndex = request.readInt();
    const qint64 beforeMs = request.readLong();
    request.readByte(); // ascending: every client asks newest first
    const int length = std::clamp<int>(request.readByte(), 0, 127);
    if (!session.requestEnds(request))
        return;
    if (session.userId() <= 0) {
        session.send(DevSession::failure(kHistoryReply, 1, QStringLiteral("请先登录")));
        return;
    }
    using Fault = DevFaults::HistoryFault::Kind;
    const std::optional<Fault> fault = session.service().faults().takeHistoryFault(sessionType);
    if (fault == Fault::Unanswered) {
        qCInfo(lcFalen) << "request 0x2112 left unanswered";
        return;
    }
    if (fault == Fault::Refused) {
        session.send(DevSession::failure(kHistoryReply, 1, QStringLiteral("busy")));
        return;
    }
    if (fault == Fault::OtherSession) {
        session.send(otherSessionsPage(session, sessionType, sessionIndex, length));
        return;
    }
    const QEVMessagePacket reply =
        historyReply(session, sessionType, sessionIndex, beforeMs, length);
    session.send(reply);
    if (fault == Fault::Twice)
        session.send(reply);
}

} // namespace

void ensureDeletionRecords(SQLite::Database& db)
{
    db.exec(R"(
        CREATE TABLE IF NOT EXISTS deleted_history (owner INTEGER NOT NULL, kind INTEGER NOT NULL,
            item_type INTEGER NOT NULL, item_id INTEGER NOT NULL,
            PRIMARY KEY (owner, kind, item_type, item_id));
        CREATE TABLE IF NOT EXISTS deleted_sessions (owner INTEGER NOT NULL,
            session_type INTEGER NOT NULL, session_index INTEGER NOT NULL,
            before_ms INTEGER NOT NULL);
    )");
}

void registerChatCommands(DevCommandTable& table)
{
    auto state = std::make_shared<ChatState>();
    auto bind = [state](void (*handler)(ChatState&, DevSession&, QEVMessagePacket&)) {
        return [state, handler](DevSession& session, QEVMessagePacket& request) {
            state->prepare(session);
            handler(*state, session, request);
        };
    };
    table.add(kSend, kSendReply, bind(send));
    table.add(kAcknowledge, DevCommandTable::kNoReply, bind(acknowledge));
    table.add(kPull, kPullReply, bind(pull));
    table.add(kSessions, kSessionsReply, bind(sessionList));
    table.add(kHistory, kHistoryReply, bind(historyPage));
}

std::optional<QByteArray> chatMedia(DevStore& store, const QString& name)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    SQLite::Statement q(db, "SELECT bytes FROM chat_media WHERE name = ?");
    q.bind(1, name.toStdString());
    if (!q.executeStep())
        return std::nullopt;
    return QByteArray(static_cast<const char*>(q.getColumn(0).getBlob()),
                      q.getColumn(0).getBytes());
}

namespace {

// The fixture's "tips": {"from", "class" or "to", "type", "text" (or "performance", the content
// object of a flower or leaf), "minutesAgo", "offline"}. Without "offline" they were received
// already and show only in the history pages.
bool seedTips(DevStore& store, const QJsonArray& tips, qint64 now, QString* error)
{
    SQLite::Database& db = store.database();
    for (const QJsonValue& value : tips) {
        const QJsonObject t = value.toObject();
        StoredMessage tip;
        tip.senderId = t.value(QStringLiteral("from")).toInteger();
        tip.kind = 1;
        tip.sessionType = qint8(t.value(QStringLiteral("type")).toInt());
        tip.content = t.contains(QStringLiteral("performance"))
            ? QJsonDocument(t.value(QStringLiteral("performance")).toObject())
                  .toJson(QJsonDocument::Compact)
            : t.value(QStringLiteral("text")).toString().toUtf8();
        tip.timeMs = now - t.value(QStringLiteral("minutesAgo")).toInteger() * 60 * 1000;
        QList<qint64> receivers = t.contains(QStringLiteral("class"))
            ? store.classMembers(t.value(QStringLiteral("class")).toInteger())
            : QList<qint64>{t.value(QStringLiteral("to")).toInteger()};
        receivers.removeAll(tip.senderId);
        if (!userExists(db, tip.senderId) || !isTipType(tip.sessionType) || receivers.isEmpty()
            || !userExists(db, receivers.first())) {
            if (error)
                *error = QStringLiteral("tip from %1 of type %2 names an unknown account, class "
                                        "or kind")
                             .arg(tip.senderId)
                             .arg(tip.sessionType);
            return false;
        }
        storeMessage(db, tip, QStringLiteral("t:%1").arg(tip.sessionType), {}, receivers,
                     t.value(QStringLiteral("offline")).toBool() ? kWaiting : kReceivedState);
    }
    return true;
}

} // namespace

bool seedChatFromFixture(DevStore& store, const QJsonObject& fixture, QString* error)
{
    SQLite::Database& db = store.database();
    ensureSchema(db);
    SQLite::Statement existing(db, "SELECT COUNT(*) FROM chat_messages");
    if (existing.executeStep() && existing.getColumn(0).getInt64() > 0)
        return true; // a kept state already has its history
    SQLite::Transaction transaction(db);
    for (const QJsonValue& value : fixture.value(QStringLiteral("bannedWords")).toArray()) {
        SQLite::Statement word(db, "INSERT OR IGNORE INTO banned_words (word) VALUES (?)");
        word.bind(1, value.toString().toStdString());
        word.exec();
    }
    const qint64 now = QEVClock::currentMSecsSinceEpoch();
    const QJsonArray messages = fixture.value(QStringLiteral("messages")).toArray();
    qint64 position = 0;
    for (const QJsonValue& value : messages) {
        const QJsonObject m = value.toObject();
        StoredMessage message;
        message.senderId = m.value(QStringLiteral("from")).toInteger();
        if (m.contains(QStringLiteral("news"))) {
            message.kind = kNewsKind;
            message.content = QJsonDocument(m.value(QStringLiteral("news")).toObject())
                                  .toJson(QJsonDocument::Compact);
        } else if (m.contains(QStringLiteral("picture"))) {
            // A picture the HTTP side serves ("/pictures/NAME"), as its own thumbnail.
            const QString path = m.value(QStringLiteral("picture")).toString();
            message.kind = kPictureBit;
            message.content = (path + QLatin1Char('#') + path).toUtf8();
        } else {
            message.kind = 1;
            message.content = m.value(QStringLiteral("text")).toString().toUtf8();
        }
        // Entries without a time are spread over the hour before the start, in order.
        message.timeMs = m.contains(QStringLiteral("timeMs"))
            ? m.value(QStringLiteral("timeMs")).toInteger()
            : m.contains(QStringLiteral("minutesAgo"))
            ? now - m.value(QStringLiteral("minutesAgo")).toInteger() * 60000
            : now - 3600 * 1000 + (position++ * 1000) % (3600 * 1000);
        if (!userExists(db, message.senderId)) {
            if (error)
                *error = QStringLiteral("message from unknown account %1").arg(message.senderId);
            return false;
        }
        QList<qint64> receivers;
        QList<qint64> members;
        QString key;
        if (m.contains(QStringLiteral("class"))) {
            const qint64 classId = m.value(QStringLiteral("class")).toInteger();
            members = store.classMembers(classId);
            if (members.isEmpty()) {
                if (error)
                    *error = QStringLiteral("message to unknown class %1").arg(classId);
                return false;
            }
            receivers = members;
            receivers.removeAll(message.senderId);
            message.sessionType = 1;
            message.sessionId = classId;
            key = QStringLiteral("c:%1").arg(classId);
        } else {
            // One person ("to") or several ("toMany"), as one person-to-person session.
            const QJsonArray many = m.value(QStringLiteral("toMany")).toArray();
            for (const QJsonValue& to : many.isEmpty() ? QJsonArray{m.value(QStringLiteral("to"))}
                                                       : many)
                receivers << to.toInteger();
            for (const qint64 to : std::as_const(receivers)) {
                if (!userExists(db, to) || to == message.senderId) {
                    if (error)
                        *error = QStringLiteral("message to unknown account %1").arg(to);
                    return false;
                }
            }
            members = receivers;
            members << message.senderId;
            message.sessionId = message.senderId;
            key = QStringLiteral("p:%1").arg(joinIds(members));
        }
        // "receivedBy" names the receivers whose phones acknowledged it; the others still wait
        // for it. Without it every copy was received, or none when the entry is "offline".
        const bool perReceiver = m.contains(QStringLiteral("receivedBy"));
        QSet<qint64> received;
        for (const QJsonValue& id : m.value(QStringLiteral("receivedBy")).toArray())
            received.insert(id.toInteger());
        const QList<QPair<qint64, qint64>> copies = storeMessage(
            db, message, key, members, receivers,
            perReceiver || m.value(QStringLiteral("offline")).toBool() ? kWaiting
                                                                       : kReceivedState);
        const QJsonObject replies = m.value(QStringLiteral("replies")).toObject();
        for (const auto& [receiver, copyId] : copies) {
            if (perReceiver && received.contains(receiver))
                setCopyState(db, copyId, kReceivedState);
            const QString reply = replies.value(QString::number(receiver)).toString();
            if (!reply.isEmpty())
                keepQuickReply(db, copyId, reply);
        }
        if (m.value(QStringLiteral("quickReply")).toBool()) {
            SQLite::Statement ask(db, "INSERT INTO chat_quick_asks (message_id) VALUES (?)");
            ask.bind(1, std::int64_t(message.messageId));
            ask.exec();
        }
    }
    if (!seedTips(store, fixture.value(QStringLiteral("tips")).toArray(), now, error))
        return false;
    transaction.commit();
    return true;
}

void keepQuickReply(SQLite::Database& db, qint64 copyId, const QString& content)
{
    ensureSchema(db);
    SQLite::Statement insert(db, "REPLACE INTO quick_replies (copy_id, content) VALUES (?, ?)");
    insert.bind(1, std::int64_t(copyId));
    insert.bind(2, content.toStdString());
    insert.exec();
}

} // namespace falen::devserver
