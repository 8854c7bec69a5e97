#include "devserver/commands/DevCommandSupport.h"

#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"

#include <QDateTime>

#include <SQLiteCpp/SQLiteCpp.h>

namespace falen::devserver::DevSupport {

bool requireSignIn(DevSession& session, qint16 replyCommand)
{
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
        if (!word.isEmpty() && text.contains(word))
            found << word;
    }
    return found.join(QStringLiteral("、"));
}

void pushToUser(DevTcpService& service, qint64 userId, const QEVMessagePacket& packet)
{
    for (DevSession* online : service.sessionsOfUser(userId))
        online->send(packet);
}

QString userName(DevSession& session, qint64 userId)
{
    const std::optional<DevUser> user = session.store().userById(userId);
    return user ? user->name : QString();
}

QString userAvatar(DevSession& session, qint64 userId)
{
    const std::optional<DevUser> user = session.store().userById(userId);
    return user ? session.service().httpAddress(user->avatarURL) : QString();
}

} // namespace falen::devserver::DevSupport
