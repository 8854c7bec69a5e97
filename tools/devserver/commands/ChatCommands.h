#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

namespace falen::devserver {

class DevCommandTable;
class DevStore;

//! Chat traffic: sending with routing to the receivers' open connections (pushes 0x2103,
//! 0x2105, 0x2109), acknowledgements, offline storage and pulling, the cloud-history session
//! list and pages.
void registerChatCommands(DevCommandTable& table);

//! Where the HTTP side serves the pictures and voices sent in chat: "/media/NAME".
inline constexpr char kChatMediaPath[] = "/media/";

//! The bytes of a picture or voice sent in chat, by the name its address ends with.
std::optional<QByteArray> chatMedia(DevStore& store, const QString& name);

//! Stores the fixture's "messages" (chat history between its accounts and public accounts):
//! {"from", "to" (one person), "toMany" (several, one session) or "class", "text" or "news" (the
//! articles object of a news message), "minutesAgo", "offline", "receivedBy" (the receivers that
//! acknowledged it; the others still wait), "replies" (receiver id → quick reply text),
//! "quickReply" (the sender asks for one)}. False with an error text when an entry names an
//! unknown account or class.
bool seedChatFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

//! Keeps the quick reply a receiver gave to its copy of a message.
void keepQuickReply(SQLite::Database& db, qint64 copyId, const QString& content);

//! The tables of what each user deleted from the history (0x211B): own messages by id, received
//! copies by copy id, and whole sessions with the time of the deletion. History pages leave it
//! all out.
void ensureDeletionRecords(SQLite::Database& db);

} // namespace falen::devserver
