#include "connection/QEVMessageHandler.h"

#include "connection/QEVReplyPairing.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"

#include <QHash>

namespace {

using Process = void (QEVMessageHandler::*)(QEVMessagePacket&);

struct Route {
    qint16 command;
    //! The request this reply answers; 0 for a push, and for a reply whose handler does nothing,
    //! which is taken whenever it comes.
    qint16 request;
    Process process;
    const char* name;
};

// Every reply and push code the server sends, with the request it answers and its handler. Wire
// facts: do not renumber.
const Route kRoutes[] = {
    {0x0107, 0, &QEVMessageHandler::processConnectionDrop, "processConnectionDrop"},
    {0x1102, 0x1101, &QEVMessageHandler::processLogin, "processLogin"},
    {0x1104, 0x1103, &QEVMessageHandler::processLogout, "processLogout"},
    {0x1128, 0x1127, &QEVMessageHandler::processCourseTableSearch, "processCourseTableSearch"},
    {0x1130, 0x1129, &QEVMessageHandler::processCourseTableUpdate, "processCourseTableUpdate"},
    {0x1202, 0x1201, &QEVMessageHandler::processActive, "processActive"},
    {0x1204, 0x1203, &QEVMessageHandler::processContactTeacher, "processContactTeacher"},
    {0x1206, 0, &QEVMessageHandler::processContactSynResult, "processContactSynResult"},
    {0x1208, 0x1207, &QEVMessageHandler::processSearchResult, "processSearchResult"},
    {0x1210, 0x1209, &QEVMessageHandler::processAddContactRes, "processAddContactRes"},
    {0x1212, 0x1211, &QEVMessageHandler::processContactFamily, "processContactFamily"},
    {0x1214, 0x1213, &QEVMessageHandler::processContactAddConfirm, "processContactAddConfirm"},
    {0x1222, 0, &QEVMessageHandler::processContactPushTeacher, "processContactPushTeacher"},
    {0x1224, 0, &QEVMessageHandler::processContactPushFamily, "processContactPushFamily"},
    {0x1226, 0x1225, &QEVMessageHandler::processQuickGroupCreate, "processQuickGroupCreate"},
    {0x1236, 0x1235, &QEVMessageHandler::processPrivacySetting, "processPrivacySetting"},
    {0x1238, 0x1237, &QEVMessageHandler::processGetUserInfo, "processGetUserInfo"},
    {0x1240, 0x1239, &QEVMessageHandler::processContactCustomDel, "processContactCustomDel"},
    {0x1242, 0x1241, &QEVMessageHandler::processDelContactGroup, "processDelContactGroup"},
    {0x1246, 0x1245, &QEVMessageHandler::processModifyContactAlias, "processModifyContactAlias"},
    {0x1250, 0x1249, &QEVMessageHandler::processClientVersionCheck, "processClientVersionCheck"},
    {0x1260, 0x1259, &QEVMessageHandler::processGetUserTopicCount, "processGetUserTopicCount"},
    {0x1262, 0x1261, &QEVMessageHandler::processUserInfoUpdate, "processUserInfoUpdate"},
    {0x1266, 0, &QEVMessageHandler::processUpdateLocalContact, "processUpdateLocalContact"},
    {0x1272, 0x1271, &QEVMessageHandler::processGetFavoriteList, "processGetFavoriteList"},
    {0x1274, 0x1273, &QEVMessageHandler::processAddFavorite, "processAddFavorite"},
    {0x1276, 0x1275, &QEVMessageHandler::processDelFavorite, "processDelFavorite"},
    {0x1278, 0x1277, &QEVMessageHandler::processResCallVent, "processResCallVent"},
    {0x2102, 0x2101, &QEVMessageHandler::processSendMsg, "processSendMsg"},
    {0x2103, 0, &QEVMessageHandler::processPushMsg, "processPushMsg"},
    {0x2105, 0, &QEVMessageHandler::processNoticeMsgSend, "processNoticeMsgSend"},
    {0x2108, 0x2107, &QEVMessageHandler::processPullMsg, "processPullMsg"},
    {0x2109, 0, &QEVMessageHandler::processNoticeMsgReceived, "processNoticeMsgReceived"},
    {0x210C, 0x210B, &QEVMessageHandler::processSafflowerCount, "processSafflowerCount"},
    {0x210E, 0x210D, &QEVMessageHandler::processSafflowerRecords, "processSafflowerRecords"},
    {0x2111, 0x2110, &QEVMessageHandler::processSyncMessageSession, "processSyncMessageSession"},
    {0x2113, 0x2112, &QEVMessageHandler::processSyncCloudMessage, "processSyncCloudMessage"},
    {0x2115, 0, &QEVMessageHandler::processPreviewCloudMessage, "processPreviewCloudMessage"},
    {0x2117, 0, &QEVMessageHandler::processQuickReplyMessage, "processQuickReplyMessage"},
    {0x2118, 0, &QEVMessageHandler::processMessageReplyed, "processMessageReplyed"},
    {0x211A, 0x2119, &QEVMessageHandler::processMsgMassStatus, "processMsgMassStatus"},
    {0x211C, 0, &QEVMessageHandler::processDeleteMessage, "processDeleteMessage"},
    {0x211E, 0x211D, &QEVMessageHandler::processGetNoticeTimeSetting,
     "processGetNoticeTimeSetting"},
    {0x2122, 0x2122, &QEVMessageHandler::processGetSmartSilent, "processGetSmartSilent"},
    {0x2124, 0, &QEVMessageHandler::processSetSmartSilent, "processSetSmartSilent"},
    {0x4102, 0x4101, &QEVMessageHandler::processRequestForumList, "processRequestForumList"},
    {0x4104, 0x4103, &QEVMessageHandler::processForumBrowse, "processForumBrowse"},
    {0x4106, 0x4105, &QEVMessageHandler::processPublicTopic, "processPublicTopic"},
    {0x4108, 0x4107, &QEVMessageHandler::processPublicComment, "processPublicComment"},
    {0x4110, 0x4109, &QEVMessageHandler::processPublishLike, "processPublishLike"},
    {0x4112, 0x4111, &QEVMessageHandler::processDeleteTopic, "processDeleteTopic"},
    {0x4114, 0x4113, &QEVMessageHandler::processDeleteComment, "processDeleteComment"},
    {0x4116, 0x4115, &QEVMessageHandler::processUserPageBrowser, "processUserPageBrowser"},
    {0x4118, 0x4117, &QEVMessageHandler::processChangeForumBgImage, "processChangeForumBgImage"},
    {0x4122, 0x4121, &QEVMessageHandler::processGetTopic, "processGetTopic"},
    {0x4126, 0x4125, &QEVMessageHandler::processChangeHomePageBgImage,
     "processChangeHomePageBgImage"},
    {0x4127, 0, &QEVMessageHandler::processNoticeForumComment, "processNoticeForumComment"},
    {0x4128, 0, &QEVMessageHandler::processNoticeForumTopic, "processNoticeForumTopic"},
    {0x412A, 0, &QEVMessageHandler::processReceiveNotice, "processReceiveNotice"},
    {0x412C, 0x412B, &QEVMessageHandler::processPullUnReadNotice, "processPullUnReadNotice"},
    {0x4132, 0x4131, &QEVMessageHandler::processDeleteLike, "processDeleteLike"},
    {0x6102, 0x6101, &QEVMessageHandler::processMasterContact, "processMasterContact"},
    {0x6104, 0x6103, &QEVMessageHandler::processSendNoticeMessage, "processSendNoticeMessage"},
    {0x6106, 0x6105, &QEVMessageHandler::processMasterNoticeMessageList,
     "processMasterNoticeMessageList"},
    {0x6107, 0, &QEVMessageHandler::processNoticeMessagePushed, "processNoticeMessagePushed"},
    {0x6110, 0x6109, &QEVMessageHandler::processNoticeSendedMessage, "processNoticeSendedMessage"},
    {0x7101, 0, &QEVMessageHandler::processAppPushMessage, "processAppPushMessage"},
};

const Route* findRoute(qint16 command)
{
    static const QHash<qint16, const Route*> routes = [] {
        QHash<qint16, const Route*> table;
        for (const Route& route : kRoutes)
            table.insert(route.command, &route);
        return table;
    }();
    return routes.value(command, nullptr);
}

QString hexCode(qint16 command)
{
    return QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'));
}

} // namespace

qint16 QEVMessageHandler::replyCommandOf(qint16 request)
{
    static const QHash<qint16, qint16> replies = [] {
        QHash<qint16, qint16> table;
        for (const Route& route : kRoutes) {
            if (route.request != 0)
                table.insert(route.request, route.command);
        }
        return table;
    }();
    return replies.value(request, 0);
}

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
        qCInfo(lcFalen) << "unknown command" << hexCode(command) << "dropped";
        return;
    }
    if (!m_pairing->claim(command, route->request != 0)) {
        qCWarning(lcFalen) << "reply" << hexCode(command) << "to no request of this connection;"
                           << "dropped";
        return;
    }
    try {
        (this->*route->process)(packet);
    } catch (const QEVPacketRangeError&) {
        // Only the guarded codec readers catch short reads themselves; whatever else reads past
        // the end of a packet ends up here, and the packet is dropped.
        qCWarning(lcFalen) << "packet" << hexCode(command) << "too short for" << route->name
                           << "; dropped";
        return;
    }
    Q_EMIT packetProcessed(command);
}

void QEVMessageHandler::processLogout(QEVMessagePacket& packet)
{
    if (packet.readShort() != 0) {
        packet.readUTF8String();
        return;
    }
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyLogout));
}

