// Replies of the account, settings, class-board, board-notice and favourite commands. Most only
// announce the decoded reply; the notification window and the silent filter go into the
// settings record, and board notices into the store.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVReplyPairing.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumNoticeReceivedProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/forum/QEVHomePageTopicCountProtocol.h"
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"
#include "protocol/forum/QEVNoticeForumTopicProtocol.h"
#include "protocol/forum/QEVPullForumNoticeProtocol.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVGetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVGetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVSafflowerCountProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "protocol/settings/QEVSetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "store/QEVSQLiteHandler.h"

namespace {

QEVNotificationCenter* center()
{
    return QEVNotificationCenter::defaultCenter();
}

// Observers receive either a bare event, when the default empty QVariant is used, or one plain
// value such as the server's text. Codecs and records go through postObject instead.
void post(const char* name, const QVariant& object = QVariant())
{
    center()->post(QString::fromLatin1(name), object);
}

// Result 0: decode into a new codec and post it under `success`; otherwise post the server's
// text under `failure`, or drop it when there is none.
template <typename Codec>
void announce(QEVMessagePacket& packet, const char* success, const char* failure = nullptr)
{
    // Reading the result consumes it, so the packet then stands at the server's text or at the
    // codec's first field. The text must be read after the short and before any other use of the
    // packet. A range error thrown by a read is not caught here: it leaves through the calling
    // process method before anything has been posted.
    if (packet.readShort() != 0) {
        const QString text = packet.readUTF8String();
        if (failure)
            post(failure, text);
        return;
    }
    // Held by shared_ptr so that an observer that copies the pointer can keep the decoded reply
    // after this function has returned.
    auto reply = std::make_shared<Codec>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(success), reply);
}

// A reply some requester waits for: announced under `success` with the decoded Codec, or under
// `failure` with the server's text, and with the ticket of the request it answers either way. A
// reply that cannot be read still ends its request, as a failure.
template <typename Codec>
QEVClaimedReply announceClaimed(QEVMessagePacket& packet, const QEVReplyTickets::Claim& claim,
                                const char* success, const char* failure)
{
    // The claim is copied before the first read, so even a reply that turns out to be empty still
    // names the request it ends and the board that request was for.
    QEVClaimedReply reply;
    reply.ticket = claim.ticket;
    reply.forumId = claim.forumId;
    // Three reads can run out of data here. A cut result or a cut body leaves the reply looking
    // successful, and the handler below turns that into a failure. A refusal whose text is cut
    // keeps the server's own result, so a 3 stays a 3 with an empty text.
    try {
        reply.result = packet.readShort();
        if (reply.ok()) {
            auto codec = std::make_shared<Codec>();
            codec->clientUnpackImpl(packet);
            // Set only after the unpacking has finished: a codec that threw halfway is dropped and
            // never reaches an observer.
            reply.reply = codec;
        } else {
            reply.text = packet.readUTF8String();
        }
    } catch (const QEVPacketRangeError&) {
        // Caught here rather than passed on, because the requester would otherwise keep waiting
        // for a ticket that nothing ends.
        qCWarning(lcFalen) << "reply too short; its request fails";
        if (reply.ok())
            reply.result = QEVClaimedReply::kResultUnreadable;
    }
    // Tested again because the handler above may have changed the result. With a null failure name
    // a refusal is not posted at all, and the caller has to act on the returned reply, as
    // processPublicTopic does.
    if (reply.ok())
        center()->postObject(QString::fromLatin1(success), reply);
    else if (failure)
        center()->postObject(QString::fromLatin1(failure), reply);
    return reply;
}

} // namespace

// The returned ticket comes back in ProfileData::ticket when processGetUserInfo announces the
// profile, so a requester should keep it to recognise its own answer.
quint64 QEVMessageHandler::getUserInfo(qint64 userId)
{
    QEVUserInfoGetProtocol codec;
    codec.userID = userId;
    return getUserInfo(codec);
}

// No ticket is returned. The reply is told apart by the user id that processGetUserTopicCount
// posts together with the count.
void QEVMessageHandler::getUserTopicCountWithUserId(qint64 userId)
{
    QEVHomePageTopicCountProtocol codec;
    codec.userId = userId;
    sendRequest(0x1259, codec);
}

// The request has no body. Its reply goes to processGetNoticeTimeSetting, which stores the window
// or, while a local choice is pending, only compares the two.
void QEVMessageHandler::getNoticeTimeSetting()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x211D));
}

// Sends the window held in the settings record, so the record must be changed before this is
// called. On false the unsent mark stays set and no read-back is requested, so the local period
// goes on winning over the service's.
bool QEVMessageHandler::setNoticeTimeSetting()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The setting gives no answer: the period is the parent's until the service gives it back.
    setting->setNotifyTimeUnsent(true);
    // The window packs four bytes from high to low: start hour, start minute, end hour, end
    // minute. A window from 22:30 to 07:15 is 0x161E070F, and the shifts below give 22, 30, 7 and
    // 15.
    const quint32 window = quint32(setting->notifyTime());
    QEVSetMessageNoticeTimeProtocol codec;
    // Each cast keeps the low eight bits of the shifted value. For the all-day window every byte
    // is 0xFF, which is -1 as a qint8; the quint8 casts in processGetNoticeTimeSetting turn it
    // back into 255.
    codec.startHour = qint8(window >> 24);
    codec.startMinute = qint8(window >> 16);
    codec.endHour = qint8(window >> 8);
    codec.endMinute = qint8(window);
    if (!sendRequest(0x2120, codec))
        return false;
    // Answered in order: the period the service reads back is the one it took.
    getNoticeTimeSetting();
    return true;
}

// Rebuilds the window in the byte order that setNoticeTimeSetting splits: 22, 30, 7 and 15 become
// 0x161E070F again. A refused reply changes neither the stored window nor the unsent mark.
void QEVMessageHandler::processGetNoticeTimeSetting(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVGetMessageNoticeTimeProtocol reply;
    reply.clientUnpackImpl(packet);
    // Each byte counts from 0 to 255: the all-day window is 0xFFFFFFFF, never negative.
    const qint64 window = (qint64(quint8(reply.startHour)) << 24)
        | (qint64(quint8(reply.startMinute)) << 16) | (qint64(quint8(reply.endHour)) << 8)
        | qint64(quint8(reply.endMinute));
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The mark is set before the new period is sent, so the answer to an earlier read that is
    // still on its way also ends up here and cannot overwrite the choice just made.
    if (setting->notifyTimeUnsent()) {
        // A period chosen here wins over the service's older one; it is settled once the service
        // gives the same back, and sent again at the next sign-in until then.
        if (window == setting->notifyTime())
            setting->setNotifyTimeUnsent(false);
        // Nothing is stored even when the two agree, since the record already holds that window.
        return;
    }
    setting->setNotifyTime(window);
}

// Any non-zero byte counts as on. The flag written here is the one setSmartSilent reads when it
// sends the setting, and a refused reply leaves it alone.
void QEVMessageHandler::processGetSmartSilent(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVGetMessageSmartSilentProtocol reply;
    reply.clientUnpackImpl(packet);
    QEVSetting::sharedSetting()->setIsFilterConfirmMsg(reply.isSilent != 0);
}

// The value sent came from the settings record in the first place, so success leaves nothing to
// write back.
void QEVMessageHandler::processSetSmartSilent(QEVMessagePacket& packet)
{
    readResult(packet);
}

// Success is a bare event without a ticket. A refusal is handed to the pairing with the claim of
// the answered request, so that it can be matched to the ticket privacySetting returned.
void QEVMessageHandler::processPrivacySetting(QEVMessagePacket& packet)
{
    QString text;
    if (readResult(packet, &text))
        post(QEVNotifyPrivacy);
    else
        m_pairing->announceRefusal(m_pairing->reply(), text);
}

void QEVMessageHandler::processGetUserInfo(QEVMessagePacket& packet)
{
    // The ticket tells each requester (the settings record, a personal page) its own profile.
    const quint64 ticket = m_pairing->reply().ticket;
    if (!readResult(packet))
        return;
    // The codec stays local: observers get a ProfileData value with the ticket in it. A field
    // added to the reply must therefore be copied below as well before an observer can see it.
    QEVUserInfoGetProtocol reply;
    reply.clientUnpackImpl(packet);
    QEVSetting::ProfileData data;
    data.ticket = ticket;
    data.user = reply.user;
    data.bTeacherPhoneShow = reply.bTeacherPhoneShow;
    data.bSearchPhoneCheck = reply.bSearchPhoneCheck;
    data.bAddFriendCheck = reply.bAddFriendCheck;
    data.role = reply.role;
    data.state = reply.state;
    data.ecCode = reply.ecCode;
    // The three lists are optional in the reply. An absent one becomes an empty list, so an
    // observer cannot tell "not sent" from "none".
    data.classTexts = reply.childClassInfos.value_or(QStringList());
    data.parentClasses = reply.parentInfos.value_or(QList<QEVParentClassInfo>());
    data.teachInfos = reply.teachInfos.value_or(QList<QEVTeachInfo>());
    data.vNet = reply.vNet;
    center()->postObject(QString::fromLatin1(QEVNotifyGetUserInfo), data);
}

// A refusal ends after the result: the server's text is not read and nothing is posted.
void QEVMessageHandler::processGetUserTopicCount(QEVMessagePacket& packet)
{
    if (packet.readShort() != 0)
        return;
    QEVHomePageTopicCountProtocol reply;
    reply.clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNotifyGetHomePageTopicCount),
                         QEVSetting::TopicCountData{reply.userId, reply.topicCount});
}

void QEVMessageHandler::processUserInfoUpdate(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        // The editor that sent the change keeps its old value and shows why.
        post(QEVNotifyUserInfoUpdateFailed, text);
        return;
    }
    auto reply = std::make_shared<QEVUserInfoUpdateNewProtocol>();
    reply->clientUnpackImpl(packet);
    // Indexed by type minus one, in the numbering the userInfoUpdate helpers send: 1 avatar, 2
    // name, 3 birthday, 4 sex, 5 signature. A birthday reply of type 3 takes kByType[2],
    // QEVNotifyUserInfoUpdate3. The range check below keeps the index inside the table, and a
    // reply of another type is not announced. A new type needs a new entry here and a wider check.
    static const char* const kByType[] = {QEVNotifyUserInfoUpdate1, QEVNotifyUserInfoUpdate2,
                                         QEVNotifyUserInfoUpdate3, QEVNotifyUserInfoUpdate4,
                                         QEVNotifyUserInfoUpdate5};
    // The reply itself goes along: an avatar's carries the address the server keeps it at.
    if (reply->type >= 1 && reply->type <= 5)
        center()->postObject(QString::fromLatin1(kByType[reply->type - 1]), reply);
}

// No failure name is passed, so announce reads a refusal's text and drops it.
void QEVMessageHandler::processSafflowerCount(QEVMessagePacket& packet)
{
    announce<QEVSafflowerCountProtocol>(packet, QEVNotifyQEVSafflowerCount);
}

void QEVMessageHandler::processSafflowerRecords(QEVMessagePacket& packet)
{
    announce<QEVSafflowerRecordsProtocol>(packet, QEVNotifyQEVSafflowerRecords,
                                          QEVNotifyQEVSafflowerRecordsFailed);
}

// Success carries a shared pointer to the codec, a refusal the server's text as a plain string.
// Observers rely on that difference in type, so neither can change alone.
void QEVMessageHandler::processCourseTableSearch(QEVMessagePacket& packet)
{
    // One name for both outcomes: the observer tells them apart by the object.
    announce<QEVCourseTableSearchProtocol>(packet, QEVNotifyCourseTableSearchNotify,
                                           QEVNotifyCourseTableSearchNotify);
}

// The outcome is posted without a ticket, although courseTableUpdate returns one: an observer sees
// only the codec or the server's text.
void QEVMessageHandler::processCourseTableUpdate(QEVMessagePacket& packet)
{
    announce<QEVCourseTableUpdateProtocol>(packet, QEVNotifyCourseTableUpdateNotify,
                                           QEVNotifyCourseTableUpdateErrorNotify);
}

// The claim from the pairing belongs to the request this reply answers. Its ticket is the one
// forumBrowse returned, which is how a model picks its own answer out of the notifications. The
// other announceClaimed calls below work the same way.
void QEVMessageHandler::processForumBrowse(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumBrowseProtocol>(packet, m_pairing->reply(), QEVNotifyForumBrowse,
                                            QEVNotifyForumBrowseFailed);
}

void QEVMessageHandler::processGetTopic(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumGetTopicProtocol>(packet, m_pairing->reply(), QEVNotifyGetTopic,
                                              QEVNotifyGetTopicFailed);
}

void QEVMessageHandler::processUserPageBrowser(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumHomepageProtocol>(packet, m_pairing->reply(),
                                              QEVNotifyUserPageBrowse,
                                              QEVNotifyUserPageBrowseFailed);
}

// The codec is the base QEVProtocol, so the posted object has no fields about the like. Observers
// tie the answer to a topic through the ticket.
void QEVMessageHandler::processPublishLike(QEVMessagePacket& packet)
{
    announceClaimed<QEVProtocol>(packet, m_pairing->reply(), QEVNotifyPublicLike,
                                 QEVNotifyPublicLikeFailed);
}

void QEVMessageHandler::processDeleteLike(QEVMessagePacket& packet)
{
    announceClaimed<QEVProtocol>(packet, m_pairing->reply(), QEVNotifyDeleteLike,
                                 QEVNotifyDeleteLikeFailed);
}

void QEVMessageHandler::processDeleteComment(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumDeleteCommentProtocol>(packet, m_pairing->reply(),
                                                   QEVNotifyDeleteComment,
                                                   QEVNotifyDeleteCommentFailed);
}

// Observers get the list itself, not the codec and not a ticket. A successful reply without a list
// is posted as an empty one, so it still ends the wait of the screen that asked.
void QEVMessageHandler::processGetFavoriteList(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        post(QEVGetFavoriteListFaildNotification, text);
        return;
    }
    QEVUserGetFavoriteListProtocol reply;
    reply.clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVGetFavoriteListNotification),
                         reply.favorites.value_or(QList<std::shared_ptr<QEVFavorite>>()));
}

// The failure name is also posted by addFavoriteWithFavorite when the favourite is too large to
// send. Both carry a text, so an observer can treat them alike.
void QEVMessageHandler::processAddFavorite(QEVMessagePacket& packet)
{
    announce<QEVUserAddFavoriteProtocol>(packet, QEVAddFavoriteNotification,
                                         QEVAddFavoriteFaildNotification);
}

// The success event carries no ids: an observer must itself know which favourites it asked to
// delete.
void QEVMessageHandler::processDelFavorite(QEVMessagePacket& packet)
{
    QString text;
    if (readResult(packet, &text))
        post(QEVDelFavoriteNotification);
    else
        post(QEVDelFavoriteFaildNotification, text);
}

// Failures are announced in the body below as plain text, so announceClaimed gets no failure name.
// Passing QEVNotifyPublicTopicFailed there as well would post it twice, once with a
// QEVClaimedReply and once with a string.
void QEVMessageHandler::processPublicTopic(QEVMessagePacket& packet)
{
    const QEVClaimedReply reply = announceClaimed<QEVForumPublishTopicProtocol>(
        packet, m_pairing->reply(), QEVNotifyPublicTopic, nullptr);
    if (reply.ok()) {
        // The new topic makes the user's topic count out of date, so it is fetched again.
        QEVSetting::sharedSetting()->getUserPageTopicCount();
        return;
    }
    // Result 3 refuses a banned word and goes to its own notification in place of the general
    // message. An unreadable reply takes the other branch with an empty text.
    if (reply.result == 3)
        post(QEVForumPublishTopicSensitiveWordNotify, reply.text);
    else
        Q_EMIT failureMessage(reply.text);
    // Follows either branch, so an observer of the failure needs no knowledge of the banned-word
    // case.
    post(QEVNotifyPublicTopicFailed, reply.text);
}

void QEVMessageHandler::processPublicComment(QEVMessagePacket& packet)
{
    // The model that sent the comment hears of any failure; the screens of a banned word, and
    // the user of any other refusal.
    const QEVClaimedReply reply = announceClaimed<QEVForumPublishCommentProtocol>(
        packet, m_pairing->reply(), QEVNotifyPublicComment, QEVNotifyPublicCommentFailed);
    // The ticketed failure has already been posted by announceClaimed at this point. A result of 3
    // then adds the banned-word notification, another refusal such as 5 adds failureMessage, and 0
    // enters neither branch.
    if (reply.result == 3)
        post(QEVForumPublishCommentSensitiveWordNotify, reply.text);
    else if (!reply.ok())
        Q_EMIT failureMessage(reply.text);
}

void QEVMessageHandler::processDeleteTopic(QEVMessagePacket& packet)
{
    const QEVClaimedReply reply = announceClaimed<QEVForumDeletePublishProtocol>(
        packet, m_pairing->reply(), QEVNotifyDeleteTopic, QEVNotifyDeleteTopicFailed);
    // Deleting changes the user's topic count just as publishing does, while a refusal leaves it
    // valid.
    if (reply.ok())
        QEVSetting::sharedSetting()->getUserPageTopicCount();
}

void QEVMessageHandler::processChangeForumBgImage(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumChangeBGImageProtocol>(packet, m_pairing->reply(),
                                                   QEVNotifyChangeForumBgImage,
                                                   QEVNotifyChangeForumBgImageFailed);
}

void QEVMessageHandler::processChangeHomePageBgImage(QEVMessagePacket& packet)
{
    announceClaimed<QEVForumChangeHomepageBGImageProtocol>(packet, m_pairing->reply(),
                                                           QEVNotifyChangeHomePageBgImage,
                                                           QEVNotifyChangeHomePageBgImageFailed);
}

// Acknowledges notices by id. Either list may be empty, as when a single notice arrives and only
// its own kind is filled.
void QEVMessageHandler::receiveNotice(const QList<qint64>& topicIds, const QList<qint64>& commentIds)
{
    QEVForumNoticeReceivedProtocol codec;
    codec.topicIDs = topicIds;
    codec.commentIDs = commentIds;
    receiveNotice(codec);
}

// The order is decode, store, announce, acknowledge. Each early return leaves the later steps
// undone, so the server still holds a notice that was not kept here.
void QEVMessageHandler::processNoticeForumComment(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVNoticeForumCommentProtocol>();
    reply->clientUnpackImpl(packet);
    if (!reply->notice)
        return; // a cut record is neither stored nor acknowledged
    // Acknowledged only once kept: the server forgets what it was told arrived.
    if (!QEVNoticeDataHandler::handler()->insertCommentNoticeToDBWithNotice(reply->notice)) {
        qCWarning(lcFalen) << "comment notice not stored; left on the server";
        return;
    }
    center()->postObject(QString::fromLatin1(QEVNotifyNoticeComment), reply);
    // Comment notices are acknowledged by replyID and topic notices by topicID;
    // processPullUnReadNotice uses the same keys.
    receiveNotice({}, {reply->notice->replyID});
}

void QEVMessageHandler::processNoticeForumTopic(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    auto reply = std::make_shared<QEVNoticeForumTopicProtocol>();
    reply->clientUnpackImpl(packet);
    // The comment reply brings a ready notice, but here the record is built from the two ids of
    // the reply. Its other fields keep their defaults.
    auto notice = std::make_shared<QEVNotice>();
    notice->forumID = reply->forumID;
    notice->topicID = reply->topicID;
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    if (!notices->insertTopicNoticeToDBWithNotice(notice)) {
        qCWarning(lcFalen) << "topic notice not stored; left on the server";
        return;
    }
    // Reloaded before the post, so that the event does not reach observers ahead of the refreshed
    // data.
    notices->reloadData();
    center()->postObject(QString::fromLatin1(QEVNotifyNoticeTopic), reply);
    receiveNotice({reply->topicID}, {});
}

// Nothing hangs on the outcome, because the handlers here store their notices before they
// acknowledge them.
void QEVMessageHandler::processReceiveNotice(QEVMessagePacket& packet)
{
    readResult(packet);
}

// One call starts a chain: processPullUnReadNotice stores a batch, acknowledges it and calls this
// again while the server reports comments remaining.
void QEVMessageHandler::pullUnReadNotice()
{
    QEVPullForumNoticeProtocol codec;
    codec.topicCount = kNoticeBatch;
    codec.commentCount = kNoticeBatch;
    sendRequest(0x412B, codec);
}

void QEVMessageHandler::processPullUnReadNotice(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVPullForumNoticeProtocol reply;
    reply.clientUnpackImpl(packet);
    using Notices = QList<std::shared_ptr<QEVNotice>>;
    // An absent list counts as empty, so the insert and the id loops below need no special case.
    const Notices topicNotices = reply.topicNotices.value_or(Notices());
    const Notices commentNotices = reply.commentNotices.value_or(Notices());
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    // The batch is kept whole or not at all, and only what was kept is acknowledged. A batch
    // that could not be kept stops pulling: the server would only hand it out again.
    if (!notices->insertNoticesToDB(topicNotices, commentNotices)) {
        qCWarning(lcFalen) << "board notices not stored; left on the server";
        // Earlier batches of the same pull may have been stored without a reload, which otherwise
        // comes only after the last one. Reloading here brings them in although this batch failed.
        notices->reloadData();
        return;
    }
    QList<qint64> topicIds;
    QList<qint64> commentIds;
    for (const auto& notice : topicNotices)
        topicIds << notice->topicID;
    for (const auto& notice : commentNotices)
        commentIds << notice->replyID;
    // Queued ahead of the next pull. In the other order the server would be asked for more before
    // it knew that this batch had arrived, and could hand out the same notices again.
    receiveNotice(topicIds, commentIds);
    // With commentRemain at 3 another batch is pulled and the reload is put off; with 0 the chain
    // ends and the data is reloaded once for all batches.
    if (reply.commentRemain < 1)
        notices->reloadData();
    else
        sendOnceOnDisk([this] { pullUnReadNotice(); }); // after the acknowledgement
}
