#pragma once

#include "devserver/DevCommandTable.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "network/QEVMessagePacket.h"

#include <QString>

#include <string>

namespace SQLite {
class Column;
class Database;
}

namespace falen::devserver {

class DevSession;

//! Small pieces shared by the command groups of the local service.
namespace DevSupport {

//! True when the connection is signed in; otherwise sends the failure reply "请先登录".
bool requireSignIn(DevSession& session, qint16 replyCommand);
//! True when the signed-in user belongs to the class (or its board); otherwise sends the
//! failure reply "没有权限", which the client shows like any refusal.
bool requireClassMember(DevSession& session, qint64 classId, qint16 replyCommand);
//! Sends the failure reply "没有权限".
void refuse(DevSession& session, qint16 replyCommand);
//! 128 random bits in hexadecimal. The HTTP side serves received media to whoever names them,
//! so a name is their only key: it reaches the members with the message or topic, and nobody can
//! guess it.
QString unguessableName();
//! A text column.
QString text(const SQLite::Column& column);
std::string utf8(const QString& text);
//! "yyyy-MM-dd HH:mm:ss" of a millisecond time, the text form of board records.
QString boardTime(qint64 timeMs);
//! Whether the text holds one of the banned words of the chat tables.
bool containsBannedWord(DevSession& session, const QString& text);
//! The banned words the text holds, in word order, joined by "、"; empty when none.
QString bannedWordsIn(SQLite::Database& db, const QString& text);
//! Sends the packet to every open connection of the user.
void pushToUser(DevTcpService& service, qint64 userId, const QEVMessagePacket& packet);
//! The name (DevUser::shownName) and avatar address others see of a user or public account ("" when
//! unknown).
QString userName(DevTcpService& service, qint64 userId);
QString userAvatar(DevTcpService& service, qint64 userId);
inline QString userName(DevSession& session, qint64 userId)
{
    return userName(session.service(), userId);
}
inline QString userAvatar(DevSession& session, qint64 userId)
{
    return userAvatar(session.service(), userId);
}
//! The name of the user as the signed-in user is given it: the name alone in the user's own
//! records, DevUser::shownName in everyone else's.
QString nameSeenBy(DevSession& session, const DevUser& user);

//! A user's privacy switches, as the account settings keep them. An account that never set them
//! can be found by its phone number and takes friend requests without a verification text.
struct Privacy {
    bool addFriendCheck = false;
    bool searchByPhone = true;
    bool teacherPhoneShow = false;
};
Privacy privacyOf(SQLite::Database& db, qint64 userId);

//! The handler after making sure the tables of its command group exist.
template <typename Handler>
DevCommandTable::Handler withSchema(void (*ensureSchema)(SQLite::Database&), Handler handler)
{
    return [ensureSchema, handler](DevSession& session, QEVMessagePacket& request) {
        ensureSchema(session.store().database());
        handler(session, request);
    };
}

} // namespace DevSupport

} // namespace falen::devserver
