/*
 * Common steps the command handlers lean on: gates that send their own refusal, text conversions,
 * and lookups in the store and its database. A handler returns at once when a gate yields false,
 * because the failure reply has already gone out. The lookups that depend on an optional table
 * check for it first, so they also work on a database where that table was never created.
 */
#include "devserver/commands/DevCommandSupport.h"

#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>

namespace falen::devserver::DevSupport {

bool requireSignIn(DevSession& session, qint16 replyCommand)
{
    // An id of 0 or below stands for a connection nobody has signed in on.
    if (session.userId() > 0)
        return true;
    session.send(DevSession::failure(replyCommand, 1, QStringLiteral("请先登录")));
    return false;
}

bool requireClassMember(DevSession& session, qint64 classId, qint16 replyCommand)
{
    if (session.store().isClassMember(session.userId(), classId))
        return true;
    refuse(session, replyCommand);
    return false;
}

void refuse(DevSession& session, qint16 replyCommand)
{
    session.send(DevSession::failure(replyCommand, 1, QStringLiteral("没有权限")));
}

QString unguessableName()
{
    // Two 64-bit words make 16 bytes and so 32 hexadecimal digits. The system generator draws on
    // the operating system's random source, so earlier names do not help to foretell later ones.
    std::array<quint64, 2> bits;
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex());
}

QString text(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString boardTime(qint64 timeMs)
{
    // The conversion uses the local time zone of the machine the service runs on.
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool containsBannedWord(DevSession& session, const QString& text)
{
    return !bannedWordsIn(session.store().database(), text).isEmpty();
}

QString bannedWordsIn(SQLite::Database& db, const QString& text)
{
    if (!db.tableExists("banned_words"))
        return QString();
    SQLite::Statement q(db, "SELECT word FROM banned_words ORDER BY word");
    QStringList found;
    while (q.executeStep()) {
        const QString word = DevSupport::text(q.getColumn(0));
        // Every text contains the empty string, so an empty row in the table would otherwise ban
        // everything. The match is case-sensitive.
        if (!word.isEmpty() && text.contains(word))
            found << word;
    }
    return found.join(QStringLiteral("、"));
}

void pushToUser(DevTcpService& service, qint64 userId, const QEVMessagePacket& packet)
{
    // A user without an open connection gets nothing, and the packet is not kept for later.
    for (DevSession* online : service.sessionsOfUser(userId))
        online->send(packet);
}

Privacy privacyOf(SQLite::Database& db, qint64 userId)
{
    Privacy privacy;
    if (!db.tableExists("privacy"))
        return privacy;
    SQLite::Statement q(db, R"(SELECT add_check, search_check, phone_show FROM privacy
        WHERE user_id = ?)");
    q.bind(1, std::int64_t(userId));
    // Without a row the defaults of Privacy stand, just as without the table.
    if (q.executeStep()) {
        privacy.addFriendCheck = q.getColumn(0).getInt() != 0;
        privacy.searchByPhone = q.getColumn(1).getInt() != 0;
        privacy.teacherPhoneShow = q.getColumn(2).getInt() != 0;
    }
    return privacy;
}

QString userName(DevTcpService& service, qint64 userId)
{
    if (const std::optional<DevUser> user = service.store().userById(userId))
        return user->shownName();
    // Not a user, so the id is tried as a public account.
    const std::optional<DevPublicAccount> account = service.store().publicAccount(userId);
    return account ? account->name : QString();
}

QString nameSeenBy(DevSession& session, const DevUser& user)
{
    return user.userId == session.userId() ? user.name : user.shownName();
}

QString userAvatar(DevTcpService& service, qint64 userId)
{
    if (const std::optional<DevUser> user = service.store().userById(userId))
        return service.httpAddress(user->avatarURL);
    const std::optional<DevPublicAccount> account = service.store().publicAccount(userId);
    return account ? service.httpAddress(account->avatarURL) : QString();
}

} // namespace falen::devserver::DevSupport
