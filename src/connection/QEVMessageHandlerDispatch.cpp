#include "connection/QEVMessageHandler.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"

#include <QHash>

namespace {

using Process = void (QEVMessageHandler::*)(QEVMessagePacket&);

struct Route {
    qint16 command;
    Process process;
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

