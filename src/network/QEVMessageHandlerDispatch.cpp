/*
 * Takes one received packet at a time, reads its leading command code, looks the code up in a
 * fixed table and calls the matching member function, which goes on reading the same packet where
 * the code ended. A handler may let QEVPacketRangeError escape when data runs out; processPacket
 * catches it and drops the packet. When the handler returns normally, packetProcessed is emitted
 * with the command, whether the server reported success or failure. processLogout acts on its
 * reply by posting a notification; the other handlers pass their packet to one shared logging
 * helper.
 */
#include "network/QEVMessageHandler.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"

#include <QHash>

namespace {

using Process = void (QEVMessageHandler::*)(QEVMessagePacket&);

// One table row, pairing a command with a member function that processPacket calls on itself
// through ->*. The table sits outside the class, so a handler named in it must be a public member.
struct Route {
    // Signed, like the value readShort gives. The codes in the table are all below 0x8000; a
    // higher one would not compile in this brace initialisation without a cast.
    qint16 command;
    Process process;
    // Used in the warning about a packet that is too short. Handlers pass their own copy of the
    // text to logUnhandledReply, so a rename has to change both places.
    const char* name;
};

// Every reply and push code the server sends, with its handler. Wire facts: do not renumber.
const Route kRoutes[] = {
    {0x0107, &QEVMessageHandler::processConnectionDrop, "processConnectionDrop"},
    {0x1102, &QEVMessageHandler::processLogin, "processLogin"},
    {0x1104, &QEVMessageHandler::processLogout, "processLogout"},
    {0x1128, &QEVMessageHandler::processCourseTableSearch, "processCourseTableSearch"},
    {0x1130, &QEVMessageHandler::processCourseTableUpdate, "processCourseTableUpdate"},
    {0x1202, &QEVMessageHandler::processActive, "processActive"},
    {0x1204, &QEVMessageHandler::processContactTeacher, "processContactTeacher"},
    {0x1206, &QEVMessageHandler::processContactSynResult, "processContactSynResult"},
    {0x1208, &QEVMessageHandler::processSearchResult, "processSearchResult"},
    {0x1210, &QEVMessageHandler::processAddContactRes, "processAddContactRes"},
    {0x1212, &QEVMessageHandler::processContactFamily, "processContactFamily"},
    {0x1214, &QEVMessageHandler::processContactAddConfirm, "processContactAddConfirm"},
    {0x1222, &QEVMessageHandler::processContactPushTeacher, "processContactPushTeacher"},
    {0x1224, &QEVMessageHandler::processContactPushFamily, "processContactPushFamily"},
    {0x1226, &QEVMessageHandler::processQuickGroupCreate, "processQuickGroupCreate"},
    {0x1236, &QEVMessageHandler::processPrivacySetting, "processPrivacySetting"},
    {0x1238, &QEVMessageHandler::processGetUserInfo, "processGetUserInfo"},
    {0x1240, &QEVMessageHandler::processContactCustomDel, "processContactCustomDel"},
    {0x1242, &QEVMessageHandler::processDelContactGroup, "processDelContactGroup"},
    {0x1246, &QEVMessageHandler::processModifyContactAlias, "processModifyContactAlias"},
    {0x1250, &QEVMessageHandler::processClientVersionCheck, "processClientVersionCheck"},
    {0x1260, &QEVMessageHandler::processGetUserTopicCount, "processGetUserTopicCount"},
    {0x1262, &QEVMessageHandler::processUserInfoUpdate, "processUserInfoUpdate"},
    {0x1266, &QEVMessageHandler::processUpdateLocalContact, "processUpdateLocalContact"},
    {0x1272, &QEVMessageHandler::processGetFavoriteList, "processGetFavoriteList"},
    {0x1274, &QEVMessageHandler::processAddFavorite, "processAddFavorite"},
    {0x1276, &QEVMessageHandler::processDelFavorite, "processDelFavorite"},
    {0x1278, &QEVMessageHandler::processResCallVent, "processResCallVent"},
    {0x2102, &QEVMessageHandler::processSendMsg, "processSendMsg"},
    {0x2103, &QEVMessageHandler::processPushMsg, "processPushMsg"},
    {0x2105, &QEVMessageHandler::processNoticeMsgSend, "processNoticeMsgSend"},
    {0x2108, &QEVMessageHandler::processPullMsg, "processPullMsg"},
    {0x2109, &QEVMessageHandler::processNoticeMsgReceived, "processNoticeMsgReceived"},
    {0x210C, &QEVMessageHandler::processSafflowerCount, "processSafflowerCount"},
    {0x210E, &QEVMessageHandler::processSafflowerRecords, "processSafflowerRecords"},
    {0x2111, &QEVMessageHandler::processSyncMessageSession, "processSyncMessageSession"},
    {0x2113, &QEVMessageHandler::processSyncCloudMessage, "processSyncCloudMessage"},
    {0x2115, &QEVMessageHandler::processPreviewCloudMessage, "processPreviewCloudMessage"},
    {0x2117, &QEVMessageHandler::processQuickReplyMessage, "processQuickReplyMessage"},
    {0x2118, &QEVMessageHandler::processMessageReplyed, "processMessageReplyed"},
    {0x211A, &QEVMessageHandler::processMsgMassStatus, "processMsgMassStatus"},
    {0x211C, &QEVMessageHandler::processDeleteMessage, "processDeleteMessage"},
    {0x211E, &QEVMessageHandler::processGetNoticeTimeSetting, "processGetNoticeTimeSetting"},
    {0x2122, &QEVMessageHandler::processGetSmartSilent, "processGetSmartSilent"},
    {0x2124, &QEVMessageHandler::processSetSmartSilent, "processSetSmartSilent"},
    {0x4102, &QEVMessageHandler::processRequestForumList, "processRequestForumList"},
    {0x4104, &QEVMessageHandler::processForumBrowse, "processForumBrowse"},
    {0x4106, &QEVMessageHandler::processPublicTopic, "processPublicTopic"},
    {0x4108, &QEVMessageHandler::processPublicComment, "processPublicComment"},
    {0x4110, &QEVMessageHandler::processPublishLike, "processPublishLike"},
    {0x4112, &QEVMessageHandler::processDeleteTopic, "processDeleteTopic"},
    {0x4114, &QEVMessageHandler::processDeleteComment, "processDeleteComment"},
    {0x4116, &QEVMessageHandler::processUserPageBrowser, "processUserPageBrowser"},
    {0x4118, &QEVMessageHandler::processChangeForumBgImage, "processChangeForumBgImage"},
    {0x4122, &QEVMessageHandler::processGetTopic, "processGetTopic"},
    {0x4126, &QEVMessageHandler::processChangeHomePageBgImage, "processChangeHomePageBgImage"},
    {0x4127, &QEVMessageHandler::processNoticeForumComment, "processNoticeForumComment"},
    {0x4128, &QEVMessageHandler::processNoticeForumTopic, "processNoticeForumTopic"},
    {0x412A, &QEVMessageHandler::processReceiveNotice, "processReceiveNotice"},
    {0x412C, &QEVMessageHandler::processPullUnReadNotice, "processPullUnReadNotice"},
    {0x4132, &QEVMessageHandler::processDeleteLike, "processDeleteLike"},
    {0x6102, &QEVMessageHandler::processMasterContact, "processMasterContact"},
    {0x6104, &QEVMessageHandler::processSendNoticeMessage, "processSendNoticeMessage"},
    {0x6106, &QEVMessageHandler::processMasterNoticeMessageList, "processMasterNoticeMessageList"},
    {0x6107, &QEVMessageHandler::processNoticeMessagePushed, "processNoticeMessagePushed"},
    {0x6110, &QEVMessageHandler::processNoticeSendedMessage, "processNoticeSendedMessage"},
    {0x7101, &QEVMessageHandler::processAppPushMessage, "processAppPushMessage"},
};

// Finds the row for a command through a hash rather than a scan of the table. Null means the code
// is not listed, and processPacket relies on that to drop the packet.
const Route* findRoute(qint16 command)
{
    // Built on the first lookup and only read afterwards; the language makes this first
    // initialisation thread-safe. The hash holds pointers into kRoutes, which lasts as long as the
    // program, so they stay valid.
    static const QHash<qint16, const Route*> routes = [] {
        // QHash::insert replaces the value of an existing key, so if two rows shared a code, the
        // later row would win without a message.
        QHash<qint16, const Route*> table;
        for (const Route& route : kRoutes)
            table.insert(route.command, &route);
        return table;
    }();
    return routes.value(command, nullptr);
}

QString hexCode(qint16 command)
{
    // The cast to quint16 keeps a negative code to four digits: -1 prints as 0xffff. Zero padding
    // keeps 0x0107 at full width. Letters come out in lower case, so search the log for 0x210c,
    // not 0x210C.
    return QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'));
}

// The common head of a reply whose handler is not built yet: result code and, on failure, the
// server's text; the rest of the packet is left unread.
void logUnhandledReply(QEVMessagePacket& packet, const char* name)
{
    // A packet that ends right after its command fails here. The exception passes through the
    // handler to processPacket, so an empty 0x1102 gives a warning naming processLogin and no
    // packetProcessed.
    const qint16 result = packet.readShort();
    // The text is read only for a non-zero result; after a 0, whatever follows belongs to the
    // particular command and is not touched.
    if (result != 0) {
        const QString text = packet.readUTF8String();
        qCDebug(lcFalen) << name << "result" << result << text << "(not handled yet)";
        return;
    }
    qCDebug(lcFalen) << name << "result 0 (not handled yet)";
}

} // namespace

// Entry point for a received packet, whose read position must still be at the command code. It
// reports problems through the log and has no return value; a caller that needs to know a packet
// was handled must listen for packetProcessed.
void QEVMessageHandler::processPacket(QEVMessagePacket& packet)
{
    // Declared outside the try block because the lookup, the log messages and the final signal all
    // need it.
    qint16 command = 0;
    try {
        // This read moves the packet past the command, so the first read in a handler gets the
        // field after it.
        command = packet.readShort();
    } catch (const QEVPacketRangeError&) {
        qCWarning(lcFalen) << "packet without a command code dropped";
        return;
    }
    const Route* route = findRoute(command);
    if (!route) {
        // An unlisted command is logged at info level, not as a warning, and ends here without
        // packetProcessed.
        qCInfo(lcFalen) << "unknown command" << hexCode(command) << "dropped";
        return;
    }
    try {
        (this->*route->process)(packet);
    } catch (const QEVPacketRangeError&) {
        // Only the guarded codec readers catch short reads themselves; whatever else reads past
        // the end of a packet ends up here, and the packet is dropped.
        qCWarning(lcFalen) << "packet" << hexCode(command) << "too short for" << route->name
                           << "; dropped";
        // Returning here skips the signal, but anything the handler did before the failed read
        // stays done. A handler should therefore read all it needs before it changes state or
        // posts a notification.
        return;
    }
    // Means that the handler returned, not that the server agreed: a login refused with a non-zero
    // result and a readable text still emits 0x1102. Unread bytes left in the packet do not
    // prevent the signal.
    Q_EMIT packetProcessed(command);
}

// Completes logout(), which sent 0x1103. The notification is posted from inside the handler, so it
// goes out before packetProcessed(0x1104).
void QEVMessageHandler::processLogout(QEVMessagePacket& packet)
{
    // A refused logout posts no notification, so its observers see no change.
    if (packet.readShort() != 0) {
        // The server's text is read past and discarded; it is neither logged nor shown.
        packet.readUTF8String();
        return;
    }
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyLogout));
}

// Serves 0x0107, the lowest code in the table. It posts no notification, so observers of
// QEVNotifyLogout hear nothing when this command arrives.
void QEVMessageHandler::processConnectionDrop(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processConnectionDrop");
}

// Receives the answer to login(), which sent 0x1101. Success and refusal both end in a debug line;
// no account state is set here.
void QEVMessageHandler::processLogin(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processLogin");
}

void QEVMessageHandler::processCourseTableSearch(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processCourseTableSearch");
}

void QEVMessageHandler::processCourseTableUpdate(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processCourseTableUpdate");
}

// Receives the answer to activeAccount(), 0x1202 for the 0x1201 that was sent. Like processLogin,
// it does not touch the account.
void QEVMessageHandler::processActive(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processActive");
}

void QEVMessageHandler::processContactTeacher(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactTeacher");
}

void QEVMessageHandler::processContactSynResult(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactSynResult");
}

void QEVMessageHandler::processSearchResult(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSearchResult");
}

void QEVMessageHandler::processAddContactRes(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processAddContactRes");
}

void QEVMessageHandler::processContactFamily(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactFamily");
}

void QEVMessageHandler::processContactAddConfirm(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactAddConfirm");
}

void QEVMessageHandler::processContactPushTeacher(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactPushTeacher");
}

void QEVMessageHandler::processContactPushFamily(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactPushFamily");
}

void QEVMessageHandler::processQuickGroupCreate(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processQuickGroupCreate");
}

void QEVMessageHandler::processPrivacySetting(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPrivacySetting");
}

void QEVMessageHandler::processGetUserInfo(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetUserInfo");
}

void QEVMessageHandler::processContactCustomDel(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processContactCustomDel");
}

void QEVMessageHandler::processDelContactGroup(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDelContactGroup");
}

void QEVMessageHandler::processModifyContactAlias(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processModifyContactAlias");
}

// Receives the answer to clientVersionCheck(). The request is 0x1249 and the reply 0x1250, while
// adding one to the request would give 0x124A, so take reply codes from the table and do not
// calculate them.
void QEVMessageHandler::processClientVersionCheck(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processClientVersionCheck");
}

void QEVMessageHandler::processGetUserTopicCount(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetUserTopicCount");
}

// A result of 0 does not refresh any user data held by the client; the handler leaves with the
// rest of the packet unread.
void QEVMessageHandler::processUserInfoUpdate(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processUserInfoUpdate");
}

void QEVMessageHandler::processUpdateLocalContact(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processUpdateLocalContact");
}

void QEVMessageHandler::processGetFavoriteList(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetFavoriteList");
}

void QEVMessageHandler::processAddFavorite(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processAddFavorite");
}

void QEVMessageHandler::processDelFavorite(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDelFavorite");
}

void QEVMessageHandler::processResCallVent(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processResCallVent");
}

void QEVMessageHandler::processSendMsg(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSendMsg");
}

// Sends nothing back to the server, so receiving 0x2103 produces no acknowledgement from this
// handler.
void QEVMessageHandler::processPushMsg(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPushMsg");
}

void QEVMessageHandler::processNoticeMsgSend(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeMsgSend");
}

// For example, a result of 5 followed by a text logs the name, 5 and the text, and then
// packetProcessed(0x2108) is emitted, just as it is after a result of 0.
void QEVMessageHandler::processPullMsg(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPullMsg");
}

void QEVMessageHandler::processNoticeMsgReceived(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeMsgReceived");
}

void QEVMessageHandler::processSafflowerCount(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSafflowerCount");
}

void QEVMessageHandler::processSafflowerRecords(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSafflowerRecords");
}

void QEVMessageHandler::processSyncMessageSession(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSyncMessageSession");
}

void QEVMessageHandler::processSyncCloudMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSyncCloudMessage");
}

void QEVMessageHandler::processPreviewCloudMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPreviewCloudMessage");
}

void QEVMessageHandler::processQuickReplyMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processQuickReplyMessage");
}

void QEVMessageHandler::processMessageReplyed(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processMessageReplyed");
}

void QEVMessageHandler::processMsgMassStatus(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processMsgMassStatus");
}

// A result of 0 is logged and removes nothing on the client side.
void QEVMessageHandler::processDeleteMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDeleteMessage");
}

void QEVMessageHandler::processGetNoticeTimeSetting(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetNoticeTimeSetting");
}

void QEVMessageHandler::processGetSmartSilent(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetSmartSilent");
}

// The result does not say which setting was accepted, and nothing is stored here in either case.
void QEVMessageHandler::processSetSmartSilent(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSetSmartSilent");
}

void QEVMessageHandler::processRequestForumList(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processRequestForumList");
}

void QEVMessageHandler::processForumBrowse(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processForumBrowse");
}

void QEVMessageHandler::processPublicTopic(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPublicTopic");
}

void QEVMessageHandler::processPublicComment(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPublicComment");
}

void QEVMessageHandler::processPublishLike(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPublishLike");
}

void QEVMessageHandler::processDeleteTopic(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDeleteTopic");
}

void QEVMessageHandler::processDeleteComment(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDeleteComment");
}

void QEVMessageHandler::processUserPageBrowser(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processUserPageBrowser");
}

void QEVMessageHandler::processChangeForumBgImage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processChangeForumBgImage");
}

void QEVMessageHandler::processGetTopic(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processGetTopic");
}

void QEVMessageHandler::processChangeHomePageBgImage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processChangeHomePageBgImage");
}

void QEVMessageHandler::processNoticeForumComment(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeForumComment");
}

void QEVMessageHandler::processNoticeForumTopic(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeForumTopic");
}

// Its code, 0x412A, is logged as 0x412a by processPacket when the packet is too short.
void QEVMessageHandler::processReceiveNotice(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processReceiveNotice");
}

void QEVMessageHandler::processPullUnReadNotice(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processPullUnReadNotice");
}

void QEVMessageHandler::processDeleteLike(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processDeleteLike");
}

void QEVMessageHandler::processMasterContact(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processMasterContact");
}

void QEVMessageHandler::processSendNoticeMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processSendNoticeMessage");
}

void QEVMessageHandler::processMasterNoticeMessageList(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processMasterNoticeMessageList");
}

void QEVMessageHandler::processNoticeMessagePushed(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeMessagePushed");
}

void QEVMessageHandler::processNoticeSendedMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processNoticeSendedMessage");
}

// Serves 0x7101, the highest code in the table and still within the positive range of qint16, so
// packetProcessed carries it as a positive number.
void QEVMessageHandler::processAppPushMessage(QEVMessagePacket& packet)
{
    logUnhandledReply(packet, "processAppPushMessage");
}
