/*
 * Answers the requests that begin, keep up and end a user's session: version check, activation by
 * phone number, login by user id, heartbeat and logout. Each handler reads its whole body and
 * calls requestEnds() before it acts, then writes its reply field by field in wire order. A
 * successful login records itself in the store, binds the connection to the user and emits
 * userSignedIn(); heartbeat and logout work on the session id it left on the connection.
 * Activation checks the password and returns the profile, but signs nobody in.
 */
#include "devserver/commands/AccountCommands.h"

#include "devserver/DevCommandTable.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

namespace falen::devserver {

namespace {

// Wire facts shared with the client.
constexpr qint16 kHeartbeat = 0x0105;
constexpr qint16 kLogin = 0x1101;
constexpr qint16 kLoginReply = 0x1102;
constexpr qint16 kLogout = 0x1103;
constexpr qint16 kLogoutReply = 0x1104;
constexpr qint16 kActive = 0x1201;
constexpr qint16 kActiveReply = 0x1202;
constexpr qint16 kVersionCheck = 0x1249;
constexpr qint16 kVersionCheckReply = 0x1250;
// The protocol version of the sign-in requests this service speaks.
constexpr qint32 kProtocolVersion = 0x02020001;

void versionCheck(DevSession& session, QEVMessagePacket& request)
{
    // The values are not used, but reading them moves the position that requestEnds() compares
    // with the end of the body.
    request.readInt();           // protocol version
    request.readUTF8String();    // client version
    if (!session.requestEnds(request))
        return;
    QEVMessagePacket reply = DevSession::reply(kVersionCheckReply);
    reply.appendByte(0); // no upgrade offered
    // The setting may hold a path alone, which httpAddress() completes with the HTTP side's
    // current base.
    reply.appendUTF8String(
        session.service().httpAddress(session.store().setting(QStringLiteral("appURL"))));
    reply.appendUTF8String(
        session.service().httpAddress(session.store().setting(QStringLiteral("pxURL"))));
    session.send(std::move(reply));
}

// Writes the part of the profile that depends on the role. The role byte sent just before tells
// the client which form follows; a role other than 1 or 2 adds nothing.
void appendRoleBlock(QEVMessagePacket& reply, const DevStore& store, const DevUser& user)
{
    if (user.role == 2) {
        reply.appendUTF8String(user.childName);
        reply.appendByte(user.childSex);
        const QStringList classes = store.childClassNames(user.userId);
        // The count goes ahead of the names, so a child without classes is sent as a plain 0.
        reply.appendInt(qint32(classes.size()));
        for (const QString& name : classes)
            reply.appendUTF8String(name);
    } else if (user.role == 1) {
        const QList<DevTeachInfo> infos = store.teachInfos(user.userId);
        reply.appendInt(qint32(infos.size()));
        for (const DevTeachInfo& info : infos) {
            reply.appendUTF8String(info.schoolName);
            reply.appendUTF8String(info.leadClassName);
            reply.appendUTF8String(info.teachClassName);
            reply.appendUTF8String(info.subjectName);
        }
    }
}

void activate(DevSession& session, QEVMessagePacket& request)
{
    const QString phone = request.readUTF8String();
    const QString password = request.readUTF8String();
    request.readInt(); // protocol version
    if (!session.requestEnds(request))
        return;
    const std::optional<DevUser> user = session.store().userByPhone(phone);
    // An unknown phone number and a wrong password get the same reply, and the password is checked
    // just when a user was found.
    if (!user || !session.store().checkPassword(user->userId, password)) {
        session.send(DevSession::failure(kActiveReply, 1, QStringLiteral("手机号或密码错误")));
        return;
    }
    QEVMessagePacket reply = DevSession::reply(kActiveReply);
    reply.appendLong(user->userId);
    reply.appendUTF8String(user->name);
    reply.appendInt(user->exp);
    reply.appendInt(user->level);
    reply.appendByte(user->sex);
    reply.appendUTF8String(user->signature);
    reply.appendUTF8String(session.service().httpAddress(user->avatarURL));
    reply.appendUTF8String(user->birthday);
    reply.appendByte(user->role);
    appendRoleBlock(reply, session.store(), *user);
    reply.appendInt(0); // favourite entries
    reply.appendUTF8String(user->province);
    reply.appendByte(user->isSchoolMaster ? 1 : 0);
    session.send(std::move(reply));
}

void login(DevSession& session, QEVMessagePacket& request)
{
    const qint64 userId = request.readLong();
    const QString password = request.readUTF8String();
    const qint32 version = request.readInt();
    const QString deviceId = request.readUTF8String();
    request.readUTF8String(); // client version
    request.readUTF8String(); // phone model
    request.readUTF8String(); // system name and version
    if (!session.requestEnds(request))
        return;
    // The version must match exactly and is checked before the account. Result 2 sets this refusal
    // apart from result 1 for a wrong user or password.
    if (version != kProtocolVersion) {
        session.send(DevSession::failure(kLoginReply, 2, QStringLiteral("客户端版本不受支持")));
        return;
    }
    const std::optional<DevUser> user = session.store().userById(userId);
    if (!user || !session.store().checkPassword(userId, password)) {
        session.send(DevSession::failure(kLoginReply, 1, QStringLiteral("用户名或密码错误")));
        return;
    }
    const qint64 now = QEVClock::currentMSecsSinceEpoch();
    // The result is used below as the login before this one; when it is empty, the account counts
    // as never signed in.
    const std::optional<DevLastLogin> last = session.store().recordLogin(userId, deviceId, now);
    // The session row is opened first, and its id is kept on the connection for heartbeat and
    // logout.
    session.signIn(userId, deviceId, session.store().openSession(userId, deviceId, now));
    qCInfo(lcFalen) << "user" << userId << "signed in";

    QEVMessagePacket reply = DevSession::reply(kLoginReply);
    reply.appendLong(userId);
    reply.appendInt(user->exp);
    reply.appendInt(user->level);
    // Changes since the last download are asked for as such, and acknowledged.
    reply.appendByte(addressBookChanged(session.store().database(), userId) ? 1 : 0);
    reply.appendByte(0); // not hidden
    // A first login has no earlier device or time to report, so an empty id and 0 stand in their
    // place.
    reply.appendUTF8String(last ? last->deviceId : QString());
    reply.appendLong(last ? last->timeMs : 0);
    // This byte and the last one of the reply compare devices. A first login gives 1 and 1, the
    // same device again 1 and 0, and a change from device A to device B 0 and 1.
    reply.appendByte(!last || last->deviceId == deviceId ? 1 : 0);
    reply.appendInt(user->relation);
    // A device that has not signed in to this account before downloads the address book whole.
    reply.appendByte(!last || last->deviceId != deviceId ? 1 : 0);
    session.send(std::move(reply));
    // Emitted after the reply was handed to send(), so that what a listener sends in response
    // comes behind it.
    Q_EMIT session.service().userSignedIn(userId);
}

void heartbeat(DevSession& session, QEVMessagePacket& request)
{
    if (!session.requestEnds(request))
        return;
    // A connection without an open session has no row to update, so its heartbeat is ignored.
    if (session.sessionId() > 0)
        session.store().recordHeartbeat(session.sessionId(), QEVClock::currentMSecsSinceEpoch());
}

void logout(DevSession& session, QEVMessagePacket& request)
{
    if (!session.requestEnds(request))
        return;
    // The row is closed before signOut(), which sets the session id to 0. A logout without a
    // session still gets its reply.
    if (session.sessionId() > 0)
        session.store().closeSession(session.sessionId(), QEVClock::currentMSecsSinceEpoch());
    session.signOut();
    session.send(DevSession::reply(kLogoutReply));
}

} // namespace

// Each entry pairs a request with the reply code that a refusal of a malformed body uses. The
// heartbeat has none.
void registerAccountCommands(DevCommandTable& table)
{
    table.add(kVersionCheck, kVersionCheckReply, versionCheck);
    table.add(kActive, kActiveReply, activate);
    table.add(kLogin, kLoginReply, login);
    table.add(kHeartbeat, DevCommandTable::kNoReply, heartbeat);
    table.add(kLogout, kLogoutReply, logout);
}

} // namespace falen::devserver
