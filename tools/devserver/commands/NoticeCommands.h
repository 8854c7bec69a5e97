#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace falen::devserver {

class DevCommandTable;
class DevStore;
class DevTcpService;
struct DevMessageRecord;

//! Message operations besides routing: quick replies with their push 0x2118 (0x2116), the
//! delivery state of a sent mass message (0x2119), deleting history on the server (0x211B), and
//! administrator notices: sending one with its push 0x6107 (0x6103) and the pages of received
//! and sent ones (0x6105, 0x6109).
void registerNoticeCommands(DevCommandTable& table);
//! The fixture's "adminNotices": {"from", "school", "text", "minutesAgo", "pictures": [[thumb,
//! full], ...]}; nothing when the kept state has notices already. False with the reason for an
//! entry naming an unknown account or a school the sender does not belong to.
bool seedNoticesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

//! Pushes that no request of the client asks for, sent to every open connection of the user: a
//! web-app message (0x7101) and a preview page of cloud messages (0x2115).
void pushAppMessage(DevTcpService& service, qint64 userId, const QByteArray& content);
void pushCloudPreview(DevTcpService& service, qint64 userId, qint8 sessionType,
                      qint32 sessionIndex, const QList<DevMessageRecord>& records);

} // namespace falen::devserver
