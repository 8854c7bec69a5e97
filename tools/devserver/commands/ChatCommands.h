#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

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

//! Stores the fixture's "messages" (chat history between its accounts, already received).
//! False with an error text when an entry names an unknown account or class.
bool seedChatFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

} // namespace falen::devserver
