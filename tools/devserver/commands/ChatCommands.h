#pragma once

#include <QJsonObject>

namespace falen::devserver {

class DevCommandTable;
class DevStore;

//! Chat traffic: sending with routing to the receivers' open connections (pushes 0x2103,
//! 0x2105, 0x2109), acknowledgements, offline storage and pulling, the cloud-history session
//! list and pages.
void registerChatCommands(DevCommandTable& table);

//! Stores the fixture's "messages" (chat history between its accounts, already received).
//! False with an error text when an entry names an unknown account or class.
bool seedChatFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

} // namespace falen::devserver
