/*
 * Takes a received packet from its command code to the handler that decodes it. One table ties a
 * reply or push code to the request it answers and to a function that runs the handler, either on
 * the connection itself or on one of its rooms. A packet passes four steps in order: its code is
 * read, its route is looked up, the pairing is asked whether the reply may be taken, and the
 * handler runs. A packet that fails a step is logged and dropped, and packetProcessed is emitted
 * for those that pass them all. The same table, indexed by request, tells which reply code a
 * request waits for.
 */
#include "connection/QEVMessageHandler.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVForumRequests.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSchoolRequests.h"
#include "connection/QEVSettingRequests.h"
#include "connection/QEVSignInChain.h"
#include "foundation/QEVLog.h"

#include <QHash>

#include <type_traits>

namespace {

using Process = void (*)(QEVMessageHandler&, QEVMessagePacket&);

// The room of the connection a reply handler is a member of.
template <typename Room> Room& roomOf(QEVMessageHandler& connection)
{
    // The branches must be constexpr: each returns a different class, and with a plain if the
    // returns that do not match Room would still have to compile. The last branch serves handlers
    // that are members of the connection itself, so a new room class needs a branch of its own
    // here before its handlers can be put in the table.
    if constexpr (std::is_same_v<Room, QEVSignInChain>)
        return connection.signIn();
    else if constexpr (std::is_same_v<Room, QEVContactRequests>)
        return connection.contactRequests();
    else if constexpr (std::is_same_v<Room, QEVForumRequests>)
        return connection.forumRequests();
    else if constexpr (std::is_same_v<Room, QEVSettingRequests>)
        return connection.settingRequests();
    else if constexpr (std::is_same_v<Room, QEVSchoolRequests>)
        return connection.schoolRequests();
    else
        return connection;
}

// The class a reply handler is a member of.
template <typename Room> Room* roomType(void (Room::*)(QEVMessagePacket&));

// Runs a reply handler in its room.
template <auto process> void run(QEVMessageHandler& connection, QEVMessagePacket& packet)
{
    using Room = std::remove_pointer_t<decltype(roomType(process))>;
    (roomOf<Room>(connection).*process)(packet);
}

// One row of the dispatch table. The codes are signed 16-bit, as they are read from the packet, so
// a literal of 0x8000 or above would not compile in the table's braces.
struct Route {
    // The key of findRoute, so it must be unique in the table: of two rows with the same code the
    // index would keep the later one.
    qint16 command;
    //! The request this reply answers; 0 for a push, and for a reply whose handler does nothing,
    //! which is taken whenever it comes.
    qint16 request;
    // An instance of run, which has the handler and its class fixed at compile time. That lets
    // members of different classes share one plain function pointer type.
    Process process;
    // Names the handler in the log when a packet is too short for it; nothing is looked up by it.
    const char* name;
};

// Every reply and push code the server sends, with the request it answers and its handler. Wire
// facts: do not renumber.
const Route kRoutes[] = {
    {0x0107, 0, &run<&QEVSignInChain::processConnectionDrop>, "processConnectionDrop"},
    {0x1102, 0x1101, &run<&QEVSignInChain::processLogin>, "processLogin"},
    {0x1104, 0x1103, &run<&QEVSignInChain::processLogout>, "processLogout"},
    {0x1128, 0x1127, &run<&QEVSchoolRequests::processCourseTableSearch>,
     "processCourseTableSearch"},
    {0x1130, 0x1129, &run<&QEVSchoolRequests::processCourseTableUpdate>,
     "processCourseTableUpdate"},
    {0x1202, 0x1201, &run<&QEVSignInChain::processActive>, "processActive"},
    {0x1204, 0x1203, &run<&QEVContactRequests::processContactTeacher>, "processContactTeacher"},
    {0x1206, 0, &run<&QEVContactRequests::processContactSynResult>, "processContactSynResult"},
    {0x1208, 0x1207, &run<&QEVContactRequests::processSearchResult>, "processSearchResult"},
    {0x1210, 0x1209, &run<&QEVContactRequests::processAddContactRes>, "processAddContactRes"},
    {0x1212, 0x1211, &run<&QEVContactRequests::processContactFamily>, "processContactFamily"},
    {0x1214, 0x1213, &run<&QEVContactRequests::processContactAddConfirm>,
     "processContactAddConfirm"},
    {0x1222, 0, &run<&QEVContactRequests::processContactPushTeacher>, "processContactPushTeacher"},
    {0x1224, 0, &run<&QEVContactRequests::processContactPushFamily>, "processContactPushFamily"},
    {0x1226, 0x1225, &run<&QEVContactRequests::processQuickGroupCreate>, "processQuickGroupCreate"},
    {0x1236, 0x1235, &run<&QEVSettingRequests::processPrivacySetting>, "processPrivacySetting"},
    {0x1238, 0x1237, &run<&QEVSettingRequests::processGetUserInfo>, "processGetUserInfo"},
    {0x1240, 0x1239, &run<&QEVContactRequests::processContactCustomDel>, "processContactCustomDel"},
    {0x1242, 0x1241, &run<&QEVContactRequests::processDelContactGroup>, "processDelContactGroup"},
    {0x1246, 0x1245, &run<&QEVContactRequests::processModifyContactAlias>,
     "processModifyContactAlias"},
    {0x1250, 0x1249, &run<&QEVSignInChain::processClientVersionCheck>, "processClientVersionCheck"},
    {0x1260, 0x1259, &run<&QEVForumRequests::processGetUserTopicCount>, "processGetUserTopicCount"},
    {0x1262, 0x1261, &run<&QEVSettingRequests::processUserInfoUpdate>, "processUserInfoUpdate"},
    {0x1266, 0, &run<&QEVContactRequests::processUpdateLocalContact>, "processUpdateLocalContact"},
    {0x1272, 0x1271, &run<&QEVSettingRequests::processGetFavoriteList>, "processGetFavoriteList"},
    {0x1274, 0x1273, &run<&QEVSettingRequests::processAddFavorite>, "processAddFavorite"},
    {0x1276, 0x1275, &run<&QEVSettingRequests::processDelFavorite>, "processDelFavorite"},
    {0x1278, 0x1277, &run<&QEVContactRequests::processResCallVent>, "processResCallVent"},
    {0x2102, 0x2101, &run<&QEVMessageHandler::processSendMsg>, "processSendMsg"},
    {0x2103, 0, &run<&QEVMessageHandler::processPushMsg>, "processPushMsg"},
    {0x2105, 0, &run<&QEVMessageHandler::processNoticeMsgSend>, "processNoticeMsgSend"},
    {0x2108, 0x2107, &run<&QEVMessageHandler::processPullMsg>, "processPullMsg"},
    {0x2109, 0, &run<&QEVMessageHandler::processNoticeMsgReceived>, "processNoticeMsgReceived"},
    {0x210C, 0x210B, &run<&QEVSchoolRequests::processSafflowerCount>, "processSafflowerCount"},
    {0x210E, 0x210D, &run<&QEVSchoolRequests::processSafflowerRecords>, "processSafflowerRecords"},
    {0x2111, 0x2110, &run<&QEVMessageHandler::processSyncMessageSession>,
     "processSyncMessageSession"},
    {0x2113, 0x2112, &run<&QEVMessageHandler::processSyncCloudMessage>, "processSyncCloudMessage"},
    {0x2115, 0, &run<&QEVMessageHandler::processPreviewCloudMessage>, "processPreviewCloudMessage"},
    {0x2117, 0, &run<&QEVMessageHandler::processQuickReplyMessage>, "processQuickReplyMessage"},
    {0x2118, 0, &run<&QEVMessageHandler::processMessageReplyed>, "processMessageReplyed"},
    {0x211A, 0x2119, &run<&QEVMessageHandler::processMsgMassStatus>, "processMsgMassStatus"},
    {0x211C, 0, &run<&QEVMessageHandler::processDeleteMessage>, "processDeleteMessage"},
    {0x211E, 0x211D, &run<&QEVSettingRequests::processGetNoticeTimeSetting>,
     "processGetNoticeTimeSetting"},
    {0x2122, 0x2122, &run<&QEVSettingRequests::processGetSmartSilent>, "processGetSmartSilent"},
    {0x2124, 0, &run<&QEVSettingRequests::processSetSmartSilent>, "processSetSmartSilent"},
    {0x4102, 0x4101, &run<&QEVSignInChain::processRequestForumList>, "processRequestForumList"},
    {0x4104, 0x4103, &run<&QEVForumRequests::processForumBrowse>, "processForumBrowse"},
    {0x4106, 0x4105, &run<&QEVForumRequests::processPublicTopic>, "processPublicTopic"},
    {0x4108, 0x4107, &run<&QEVForumRequests::processPublicComment>, "processPublicComment"},
    {0x4110, 0x4109, &run<&QEVForumRequests::processPublishLike>, "processPublishLike"},
    {0x4112, 0x4111, &run<&QEVForumRequests::processDeleteTopic>, "processDeleteTopic"},
    {0x4114, 0x4113, &run<&QEVForumRequests::processDeleteComment>, "processDeleteComment"},
    {0x4116, 0x4115, &run<&QEVForumRequests::processUserPageBrowser>, "processUserPageBrowser"},
    {0x4118, 0x4117, &run<&QEVForumRequests::processChangeForumBgImage>,
     "processChangeForumBgImage"},
    {0x4122, 0x4121, &run<&QEVForumRequests::processGetTopic>, "processGetTopic"},
    {0x4126, 0x4125, &run<&QEVForumRequests::processChangeHomePageBgImage>,
     "processChangeHomePageBgImage"},
    {0x4127, 0, &run<&QEVForumRequests::processNoticeForumComment>, "processNoticeForumComment"},
    {0x4128, 0, &run<&QEVForumRequests::processNoticeForumTopic>, "processNoticeForumTopic"},
    {0x412A, 0, &run<&QEVForumRequests::processReceiveNotice>, "processReceiveNotice"},
    {0x412C, 0x412B, &run<&QEVForumRequests::processPullUnReadNotice>, "processPullUnReadNotice"},
    {0x4132, 0x4131, &run<&QEVForumRequests::processDeleteLike>, "processDeleteLike"},
    {0x6102, 0x6101, &run<&QEVContactRequests::processMasterContact>, "processMasterContact"},
    {0x6104, 0x6103, &run<&QEVSchoolRequests::processSendNoticeMessage>,
     "processSendNoticeMessage"},
    {0x6106, 0x6105, &run<&QEVSchoolRequests::processMasterNoticeMessageList>,
     "processMasterNoticeMessageList"},
    {0x6107, 0, &run<&QEVSchoolRequests::processNoticeMessagePushed>, "processNoticeMessagePushed"},
    {0x6110, 0x6109, &run<&QEVSchoolRequests::processNoticeSendedMessage>,
     "processNoticeSendedMessage"},
    {0x7101, 0, &run<&QEVMessageHandler::processAppPushMessage>, "processAppPushMessage"},
};

// Gives nullptr for a code that has no row. The pointers lead into kRoutes, which lives as long as
// the program, so callers may keep them.
const Route* findRoute(qint16 command)
{
    // Built at the first call and constant from then on; the language makes sure that it is
    // initialised once, even if threads meet here.
    static const QHash<qint16, const Route*> routes = [] {
        QHash<qint16, const Route*> table;
        // The reference matters: with a copy, the address stored would be that of a loop variable
        // that is gone after the step.
        for (const Route& route : kRoutes)
            table.insert(route.command, &route);
        return table;
    }();
    return routes.value(command, nullptr);
}

QString hexCode(qint16 command)
{
    // The cast shows the code as unsigned, so -1 reads 0xffff. Four digits with leading zeros keep
    // the log in the table's form: 0x0107, not 0x107.
    return QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'));
}

} // namespace

// Gives 0 when no row names the request, as for 0x2106, which acknowledges a message. The reply
// code cannot be computed from the request instead: 0x1101 is answered by 0x1102, but 0x2122 by
// 0x2122 itself.
qint16 QEVMessageHandler::replyCommandOf(qint16 request)
{
    static const QHash<qint16, qint16> replies = [] {
        QHash<qint16, qint16> table;
        for (const Route& route : kRoutes) {
            // Rows without a request would all land on key 0, and a lookup of 0 would then give
            // the last of them, 0x7101, instead of no reply.
            if (route.request != 0)
                table.insert(route.request, route.command);
        }
        return table;
    }();
    return replies.value(request, 0);
}

// Expects the packet to stand at its command code. Reading the code moves the packet on, so a
// handler starts at what follows it, which for the message handlers is the result code.
void QEVMessageHandler::processPacket(QEVMessagePacket& packet)
{
    qint16 command = 0;
    try {
        command = packet.readShort();
    } catch (const QEVPacketRangeError&) {
        qCWarning(lcFalen) << "packet without a command code dropped";
        return;
    }
    const Route* route = findRoute(command);
    if (!route) {
        // Dropped before the pairing is asked, so an unknown code cannot use up a waiting request.
        qCInfo(lcFalen) << "unknown command" << hexCode(command) << "dropped";
        return;
    }
    // Asked before the handler runs, so a refused reply changes nothing in the rooms. The flag is
    // true for a row with a request, such as 0x1102, and false for a push such as 0x2103.
    if (!m_pairing->claim(command, route->request != 0)) {
        qCWarning(lcFalen) << "reply" << hexCode(command) << "to no request of this connection;"
                           << "dropped";
        return;
    }
    try {
        // Other exceptions than the range error pass through to the caller. What a handler did
        // before a short read is not undone, so a handler should decode its whole body before it
        // acts on it.
        route->process(*this, packet);
    } catch (const QEVPacketRangeError&) {
        // Only the guarded codec readers catch short reads themselves; whatever else reads past
        // the end of a packet ends up here, and the packet is dropped.
        qCWarning(lcFalen) << "packet" << hexCode(command) << "too short for" << route->name
                           << "; dropped";
        return;
    }
    // Says that the handler returned, not that the request succeeded: a handler that reads an
    // error result returns early and still gets here. A large pushed message may also still be on
    // its way into the store at this point.
    Q_EMIT packetProcessed(command);
}
