// Request operations that screens and models call with plain values or a filled codec; their
// replies are handled in the other parts of the connection.
#include "connection/QEVMessageHandler.h"

#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVTopic.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVFavorite.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "model/handler/QEVForumConnection.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/contacts/QEVContactAddConfirmProtocol.h"
#include "protocol/contacts/QEVContactAddRequestProtocol.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "protocol/contacts/QEVContactCustomDeleteProtocol.h"
#include "protocol/contacts/QEVContactGroupDeleteProtocol.h"
#include "protocol/contacts/QEVContactQuickGroupCreateProtocol.h"
#include "protocol/contacts/QEVContactSearchProtocol.h"
#include "protocol/contacts/QEVUserVnetProtocol.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "protocol/favorite/QEVUserDelFavoriteProtocol.h"
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumCancelLikeProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishLikeProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVSafflowerCountProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"

#include <QFile>

namespace {

// The connection as the class-board models reach it.
class ForumConnection final : public QEVForumConnection {
public:
    bool isConnected() const override { return connection()->isConnected(); }
    // Takes a ticket that one of the sending methods below returned.
    void retire(quint64 ticket) override { connection()->retireRequest(ticket); }
    // This and the other sending methods pass the handler's ticket back unchanged, so that a model
    // can compare it with the ticket in the announced reply.
    quint64 forumBrowse(const QEVForumBrowseProtocol& codec) override
    {
        return connection()->forumBrowse(codec);
    }
    quint64 userPageBrowser(const QEVForumHomepageProtocol& codec) override
    {
        return connection()->userPageBrowser(codec);
    }
    quint64 getTopic(const QEVForumGetTopicProtocol& codec) override
    {
        return connection()->getTopic(codec);
    }
    // The ticket of this one comes back in a ProfileData, not in a QEVClaimedReply as for the
    // other requests of this class.
    quint64 getUserInfo(qint64 userId) override { return connection()->getUserInfo(userId); }
    quint64 publicComment(const QEVForumPublishCommentProtocol& codec) override
    {
        return connection()->publicComment(codec);
    }
    quint64 deleteTopic(const QEVForumDeletePublishProtocol& codec) override
    {
        return connection()->deleteTopic(codec);
    }
    quint64 deleteComment(const QEVForumDeleteCommentProtocol& codec) override
    {
        return connection()->deleteComment(codec);
    }
    quint64 publishLikeWithForumId(qint64 forumId, qint64 topicId) override
    {
        return connection()->publishLikeWithForumId(forumId, topicId);
    }
    quint64 deleteLikeWithTopicId(qint64 topicId) override
    {
        return connection()->deleteLikeWithTopicId(topicId);
    }
    quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol& codec) override
    {
        return connection()->changeForumBgImage(codec);
    }
    quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec) override
    {
        return connection()->changeHomePageBgImage(codec);
    }

private:
    // Looked up at each call and not stored, so the static adapter holds no pointer to the
    // handler.
    static QEVMessageHandler* connection() { return QEVMessageHandler::handler(); }
};

// The connection as the favourites code reaches it. It keeps no state and forwards each call to
// the current handler. Deleting returns nothing because that request is sent without a ticket.
class FavoriteConnection final : public QEVFavoriteConnection {
public:
    bool isConnected() const override { return QEVMessageHandler::handler()->isConnected(); }
    quint64 getFavoriteListWithFavoriteID(qint64 favoriteId) override
    {
        return QEVMessageHandler::handler()->getFavoriteListWithFavoriteID(favoriteId);
    }
    quint64 addFavoriteWithFavorite(const QEVFavorite& favorite) override
    {
        return QEVMessageHandler::handler()->addFavoriteWithFavorite(favorite);
    }
    void delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds) override
    {
        QEVMessageHandler::handler()->delFavoriteWithFavoriteIDs(favoriteIds);
    }
};

} // namespace

// Installs the favourites adapter as well as the class-board one. The setters are given bare
// addresses, so both objects are function-local statics, which stay alive after this returns. A
// second call installs the same two objects again.
void QEVMessageHandler::installForumConnection()
{
    static ForumConnection connection;
    QEVForumConnection::setCurrent(&connection);
    static FavoriteConnection favorites;
    QEVFavoriteConnection::setCurrent(&favorites);
}

// A return of 0 means that no request went out: sendTracked gives an empty optional then, and
// value_or turns it into 0. The other tracked requests below follow the same convention, so 0 must
// never be used as a real ticket.
quint64 QEVMessageHandler::privacySetting(const QEVUserPrivacyProtocol& codec)
{
    return sendTracked(0x1235, codec).value_or(0);
}

// Sent as a claimed request because several requesters may wait for a profile at the same time,
// and processGetUserInfo passes the ticket on to tell them apart.
quint64 QEVMessageHandler::getUserInfo(const QEVUserInfoGetProtocol& codec)
{
    return sendClaimedRequest(0x1237, codec);
}

// The codec's type says which field is being changed. The helpers further down set it together
// with that one field, and processUserInfoUpdate chooses its notification by the type in the
// reply.
quint64 QEVMessageHandler::userInfoUpdate(const QEVUserInfoUpdateNewProtocol& codec)
{
    return sendTracked(0x1261, codec).value_or(0);
}

quint64 QEVMessageHandler::safflowerRecords(const QEVSafflowerRecordsProtocol& codec)
{
    return sendTracked(0x210D, codec).value_or(0);
}

quint64 QEVMessageHandler::courseTableUpdate(const QEVCourseTableUpdateProtocol& codec)
{
    return sendTracked(0x1129, codec).value_or(0);
}

// Claimed requests such as this one and the board requests below end in announceClaimed, which
// posts an outcome with the returned ticket even when the reply cannot be read.
quint64 QEVMessageHandler::userPageBrowser(const QEVForumHomepageProtocol& codec)
{
    return sendClaimedRequest(0x4115, codec);
}

quint64 QEVMessageHandler::forumBrowse(const QEVForumBrowseProtocol& codec)
{
    return sendClaimedRequest(0x4103, codec);
}

quint64 QEVMessageHandler::getTopic(const QEVForumGetTopicProtocol& codec)
{
    return sendClaimedRequest(0x4121, codec);
}

// The board id is passed beside the codec so that it stays with the claim. It comes out again as
// QEVClaimedReply::forumId when processPublicTopic announces the reply.
quint64 QEVMessageHandler::publicTopic(const QEVForumPublishTopicProtocol& codec)
{
    // The reply names no board; the feed of the board the topic went to refreshes on it.
    return sendClaimedRequest(0x4105, codec, codec.forumId);
}

quint64 QEVMessageHandler::publicComment(const QEVForumPublishCommentProtocol& codec)
{
    return sendClaimedRequest(0x4107, codec);
}

quint64 QEVMessageHandler::deleteComment(const QEVForumDeleteCommentProtocol& codec)
{
    return sendClaimedRequest(0x4113, codec);
}

quint64 QEVMessageHandler::deleteTopic(const QEVForumDeletePublishProtocol& codec)
{
    return sendClaimedRequest(0x4111, codec);
}

quint64 QEVMessageHandler::changeForumBgImage(const QEVForumChangeBGImageProtocol& codec)
{
    return sendClaimedRequest(0x4117, codec);
}

quint64 QEVMessageHandler::changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol& codec)
{
    return sendClaimedRequest(0x4125, codec);
}

// The send may run after this call has returned, so the codec is captured by value. The id-list
// overload passes a local codec, and a reference to that would dangle by then. Sending directly
// would let the acknowledgement go out before the notices are on disk.
void QEVMessageHandler::receiveNotice(const QEVForumNoticeReceivedProtocol& codec)
{
    sendOnceOnDisk([this, codec] { sendRequest(0x4129, codec); });
}

quint64 QEVMessageHandler::getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec)
{
    return sendClaimedRequest(0x6105, codec);
}

void QEVMessageHandler::getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec)
{
    sendRequest(0x6109, codec);
}

void QEVMessageHandler::sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec)
{
    sendRequest(0x6103, codec);
}

void QEVMessageHandler::getContactVnet(const QEVUserVnetProtocol& codec)
{
    sendRequest(0x1277, codec);
}

// This request has no codec, so the byte order is fixed only here: synType first, then isPush.
// Swapping the two appends would change what the server reads.
void QEVMessageHandler::getContactTeacher(qint8 synType, qint8 isPush)
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1203);
    packet.appendByte(synType);
    packet.appendByte(isPush);
    // The packet is moved into the send and must not be used afterwards.
    sendPacket(std::move(packet));
}

quint64 QEVMessageHandler::searchContactWithSearchText(const QString& text)
{
    QEVContactSearchProtocol codec;
    codec.search = text;
    return sendTracked(0x1207, codec).value_or(0);
}

// The person being asked goes into guest, and the message travels with the request as verifyStr.
quint64 QEVMessageHandler::addContact(qint64 userId, const QString& message)
{
    QEVContactAddRequestProtocol codec;
    codec.guest = userId;
    codec.verifyStr = message;
    return sendTracked(0x1209, codec).value_or(0);
}

quint64 QEVMessageHandler::addContactConfirm(qint64 contactId)
{
    QEVContactAddConfirmProtocol codec;
    codec.contactId = contactId;
    return sendTracked(0x1213, codec).value_or(0);
}

// Sends the request and keeps, under its ticket, what the reply handling will need. The new
// group's name and members go only into the request when a current group exists, since the pending
// record then describes that existing group.
quint64 QEVMessageHandler::quickCreateGroup(const QString& groupName,
                                           const QList<qint64>& memberIds)
{
    // What the reply acts on is fixed now: the open conversation and the group the chat details
    // made the address book's current contact; either may change before the reply comes.
    PendingQuickGroup pending;
    pending.topic = QEVMessageDataHandler::handler()->topic();
    pending.groupName = groupName;
    // The cast gives null both when there is no current contact and when that contact is not a
    // group. In either case the pending record keeps the requested name and gets no members.
    const auto group = std::dynamic_pointer_cast<QEVContactGroup>(
        QEVContactDataHandler::handler()->currentContact());
    if (group) {
        pending.hasGroup = true;
        // Replaces the requested name in the pending record only. With "Class A" as the current
        // group and "Trip" as the argument, the record holds "Class A" while the codec below sends
        // "Trip".
        pending.groupName = group->groupName;
        // These are the members of the existing group, not the memberIds argument, which goes into
        // the codec.
        for (const QEVContactUserPtr& user : group->users)
            pending.memberIds << user->contactID;
    }
    QEVContactQuickGroupCreateProtocol codec;
    codec.groupName = groupName;
    codec.contactIds = memberIds;
    const quint64 ticket = sendTracked(0x1225, codec).value_or(0);
    // A request that did not go out has ticket 0 and gets no reply, so an entry for it would never
    // be collected, and every failed send would share the same key.
    if (ticket != 0)
        m_quickGroups.insert(ticket, pending);
    return ticket;
}

// Identifies the contact by its relation id, not by the contactID that quickCreateGroup collects
// for members. A null contact returns 0, just like a request that was not sent.
quint64 QEVMessageHandler::deleteContact(const std::shared_ptr<QEVContactUser>& contact)
{
    if (!contact)
        return 0;
    QEVContactCustomDeleteProtocol codec;
    codec.contactId = contact->contactRelaID;
    // The id is given a second time outside the codec, so that the tracked request itself records
    // which relation it is about. The group deletion and the alias change do the same with their
    // ids.
    return sendTracked(0x1239, codec, 0, codec.contactId).value_or(0);
}

// A null group sends nothing and returns 0, so a caller needs only one check for both cases.
quint64 QEVMessageHandler::deleteCustomGroup(const std::shared_ptr<QEVContactGroupCustom>& group)
{
    if (!group)
        return 0;
    QEVContactGroupDeleteProtocol codec;
    codec.groupId = group->groupId;
    return sendTracked(0x1241, codec, 0, codec.groupId).value_or(0);
}

// The codec field is called contactId but takes the relation id, as in deleteContact. Passing a
// user's contactID here would address the wrong record.
quint64 QEVMessageHandler::modifyContactWithRelaId(qint64 relationId, const QString& alias)
{
    QEVContactAliasModifyProtocol codec;
    codec.contactId = relationId;
    codec.alias = alias;
    return sendTracked(0x1245, codec, 0, relationId).value_or(0);
}

quint64 QEVMessageHandler::userInfoUpdateName(const QString& name)
{
    QEVUserInfoUpdateNewProtocol codec;
    // The number selects the field that counts and must match the table in processUserInfoUpdate:
    // type 2 is answered under QEVNotifyUserInfoUpdate2. The helpers for types 3, 4 and 5 follow
    // the same scheme.
    codec.type = 2;
    codec.userName = name;
    return userInfoUpdate(codec);
}

quint64 QEVMessageHandler::userInfoUpdateBrithday(const QString& birthday)
{
    QEVUserInfoUpdateNewProtocol codec;
    codec.type = 3;
    codec.birthday = birthday;
    return userInfoUpdate(codec);
}

quint64 QEVMessageHandler::userInfoUpdateSex(qint8 sex)
{
    QEVUserInfoUpdateNewProtocol codec;
    codec.type = 4;
    codec.sex = sex;
    return userInfoUpdate(codec);
}

quint64 QEVMessageHandler::userInfoUpdateSignature(const QString& signature)
{
    QEVUserInfoUpdateNewProtocol codec;
    codec.type = 5;
    codec.signature = signature;
    return userInfoUpdate(codec);
}

// The picture has to be in the media cache under this name beforehand. Its bytes are read whole
// into memory and travel in the same request as the name. On success processUserInfoUpdate posts
// the reply under QEVNotifyUserInfoUpdate1.
quint64 QEVMessageHandler::userInfoUpdateAvatar(const QString& fileName)
{
    QEVUserInfoUpdateNewProtocol codec;
    codec.type = 1;
    codec.filename = fileName;
    QFile picture(Utils::cachePathForMedia(fileName));
    if (picture.open(QIODevice::ReadOnly))
        codec.content = picture.readAll();
    return userInfoUpdate(codec);
}

// A bare command without a body; processGetSmartSilent writes the answer into the settings record.
void QEVMessageHandler::getSmartSilent()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x2122));
}

// Takes no argument: the flag in the settings record must be set before the call, since its value
// at this moment is what gets sent, 1 for on and 0 for off.
void QEVMessageHandler::setSmartSilent()
{
    QEVSetMessageSmartSilentProtocol codec;
    codec.isSilent = QEVSetting::sharedSetting()->isFilterConfirmMsg() ? 1 : 0;
    sendRequest(0x2124, codec);
}

// Returns no ticket, and processSafflowerCount drops a refusal, so a caller hears only of success.
void QEVMessageHandler::safflowerCount(qint64 parentId)
{
    QEVSafflowerCountProtocol codec;
    codec.parentID = parentId;
    sendRequest(0x210B, codec);
}

quint64 QEVMessageHandler::courseTableSearchWithClassId(qint64 classId)
{
    QEVCourseTableSearchProtocol codec;
    codec.classID = classId;
    return sendTracked(0x1127, codec).value_or(0);
}

// Needs both the board and the topic, while taking a like back below needs the topic alone. Both
// return a ticket, which is the only thing that ties the answer to the topic.
quint64 QEVMessageHandler::publishLikeWithForumId(qint64 forumId, qint64 topicId)
{
    QEVForumPublishLikeProtocol codec;
    codec.forumid = forumId;
    codec.topicid = topicId;
    return sendClaimedRequest(0x4109, codec);
}

quint64 QEVMessageHandler::deleteLikeWithTopicId(qint64 topicId)
{
    QEVForumCancelLikeProtocol codec;
    codec.topicid = topicId;
    return sendClaimedRequest(0x4131, codec);
}

quint64 QEVMessageHandler::getFavoriteListWithFavoriteID(qint64 favoriteId)
{
    QEVUserGetFavoriteListProtocol codec;
    codec.favoriteID = favoriteId;
    return sendTracked(0x1271, codec).value_or(0);
}

// Builds the packet itself instead of giving the codec to sendTracked, so that a favourite that
// does not fit can be told apart from a request that could not be sent. Only the four fields
// copied here reach the server.
quint64 QEVMessageHandler::addFavoriteWithFavorite(const QEVFavorite& favorite)
{
    QEVUserAddFavoriteProtocol codec;
    codec.authorId = favorite.authorId;
    codec.authorName = favorite.authorName;
    codec.type = favorite.type;
    codec.content = favorite.content;
    // Too large a favourite is refused as the server refuses one, so that the screen that asked
    // says "收藏失败" rather than a word about sending.
    std::optional<QEVMessagePacket> packet = falen::codec::buildRequest(0x1273, &codec);
    // The failure is posted from within this call, before the 0 is returned, so an observer may
    // hear of it before the caller has the result.
    if (!packet) {
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVAddFavoriteFaildNotification),
            QString::fromUtf8(kRequestTooLargeText));
        return 0;
    }
    // The packet is moved out of the optional. A 0 from here means that the packet was built but
    // not sent, and this method posts nothing about it.
    return sendTracked(std::move(*packet)).value_or(0);
}

// The whole list goes out as one request, and processDelFavorite announces one outcome for all of
// it, so success or failure is not reported per favourite.
void QEVMessageHandler::delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds)
{
    QEVUserDelFavoriteProtocol codec;
    codec.favoriteIDs = favoriteIds;
    sendRequest(0x1275, codec);
}
