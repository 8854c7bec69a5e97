#pragma once

class QJsonObject;

namespace falen::devserver {

class DevStore;

//! Keeps an accepted share in the service's state, table "shares" (user_id, forum_ids, content,
//! title, url, type), where tests and the developer can read it.
void recordShare(DevStore& store, const QJsonObject& share);

} // namespace falen::devserver
