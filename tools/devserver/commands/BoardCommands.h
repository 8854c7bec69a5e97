#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace falen::devserver {

class DevCommandTable;
class DevStore;

//! Class boards: their list (0x4101) with covers and the user's role, browsing a board or a personal page (0x4103, 0x4115), full
//! topics (0x4121), publishing topics, comments and likes (0x4105, 0x4107, 0x4109, 0x4131),
//! deleting them (0x4111, 0x4113), cover pictures (0x4117, 0x4125) and a user's topic count
//! (0x1259). New topics and comments are pushed as board notices (0x4128, 0x4127). A board's
//! managers (the fixture names them per class) may delete anything posted on it and change its
//! cover; members only what they wrote.
void registerBoardCommands(DevCommandTable& table);

//! What the fixture puts on the boards beforehand, into a state that has no topics yet: the
//! classes' "cover", and "boardTopics": {"class", "from", "type", "text", for cards "title",
//! "url", "filetype", "fileformat"; "minutesAgo"; "pictures" (addresses, each its own thumbnail);
//! "comments": [{"from", "text", "replyTo": the index of an earlier comment}]; "likes": [user
//! ids]; "laterComment": {"from", "text", "afterSignInSeconds"}, posted that long after the
//! topic's author signs in}. False with the reason for an author outside the class.
bool seedBoardsFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

class DevTcpService;

//! Posts the later comments on the user's topics that are still to come, each its delay after
//! now (the user's sign-in), telling the user as any comment does. Each is posted once per
//! state.
void postLaterComments(DevTcpService& service, qint64 userId);

//! An accepted share (DevHttpService::setShareSink) becomes a topic of each of the sharer's boards
//! it names: a public page (type 8) or a web application's page (type 9) with the comment, title
//! and address, which the other members hear of.
void postSharedTopic(DevTcpService& service, const QJsonObject& share);

//! The bytes of a received picture or cover by its name under DevHttpService::kBoardFilesPath.
std::optional<QByteArray> boardFile(DevStore& store, const QString& name);

//! Keeps a received picture beside the board files (a plain suffix only); the path it is served
//! at, for DevTcpService::httpAddress.
QString keepReceivedFile(DevStore& store, const QString& stem, const QString& suffix,
                         const QByteArray& bytes);

} // namespace falen::devserver
