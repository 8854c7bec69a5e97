#include "model/models/QEVTipsModel.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <algorithm>

namespace {

// History pages of the tips name no session position.
constexpr qint64 kTipsSessionIndex = -1;
// Tips are sent with this message type; chat messages carry 2.
constexpr quint64 kTipsSendType = 1;

} // namespace

QEVTipsModel::QEVTipsModel(qint8 sessionType, QObject* parent)
    : QEVModel(parent)
    , m_sessionType(sessionType)
    , m_pageWait(std::make_unique<QEVTimer>()) {
    m_pageWait->setSingleShot(true);
    // A page lost on the way ends as a refused one: the list can ask again.
    connect(m_pageWait.get(), &QEVTimer::timeout, this,
            [this] { failWith(-1, QString::fromUtf8(kTimeoutText)); });
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifySynHistoryMessage), this,
                    [this](const QVariant& object) { pageArrived(object); });
    // The failure names no kind: every live model takes it.
    center->observe(QString::fromLatin1(QEVNotifySynHistoryMessageFaild), this,
                    [this](const QVariant& object) {
                        m_pageWait->stop();
                        failWith(-1, object.toString());
                    });
    center->observe(QString::fromLatin1(QEVTipsReciveNotification), this,
                    [this](const QVariant& object) { receiveTips(object.value<TipList>()); });
    center->observe(QString::fromLatin1(QEVTipsSensitiveWordNotify), this,
                    [this](const QVariant& object) { tipRefused(object.toString()); });
}

QEVTipsModel::~QEVTipsModel() = default;

bool QEVTipsModel::belongsToList(qint8 listType, qint8 tipType) {
    switch (listType) {
    case SessionType::ClassNotice:
    case SessionType::Homework:
        return tipType == listType;
    case SessionType::Performance:
        return tipType == SessionType::RedFlower || tipType == SessionType::GreenLeaf;
    default:
        return false;
    }
}

void QEVTipsModel::clearUnreadTips() {
    QEVTipsUnReadHandler* counters = QEVTipsUnReadHandler::handler();
    switch (m_sessionType) {
    case SessionType::Homework:
        counters->setUnReadHomeWorkCount(0);
        break;
    case SessionType::ClassNotice:
        counters->setUnReadNoticeCount(0);
        break;
    case SessionType::Performance:
        counters->setUnReadPerformanceCount(0);
        break;
    default:
        break;
    }
}

void QEVTipsModel::requestTips() {
    clearUnreadTips();
    QEVChatConnection* connection = QEVChatConnection::current();
    if (!connection->isConnected()) {
        failWith(-1, QString());
        return;
    }
    // An empty list asks for the newest page.
    const QDateTime oldest = m_messages.isEmpty() ? QDateTime() : m_messages.last()->mRecvTime;
    connection->syncHistoryCloudMessage(m_sessionType, kTipsSessionIndex, oldest,
                                        pageLengthFrom(m_messages));
    m_pageWait->start(kPageTimeoutMs);
}

qint8 QEVTipsModel::pageLengthFrom(const TipList& listed) {
    // The service pages by time, then id, newest first, and gives the tips of the bottom one's
    // time again: those the list holds are asked for on top of a page, so that a page ends past
    // every tip of that time the list has, however many share it.
    if (listed.isEmpty())
        return kPageLength;
    const QDateTime bottom = listed.last()->mRecvTime;
    const qsizetype ties = std::count_if(listed.cbegin(), listed.cend(),
                                         [&bottom](const std::shared_ptr<QEVMessage>& tip) {
                                             return tip && tip->mRecvTime == bottom;
                                         });
    return qint8(std::min<qsizetype>(kPageLength + ties, kLongestPage));
}

bool QEVTipsModel::isListed(const QEVMessage& tip) const {
    // Sent tips keep server id 0 and are never the same as a received one.
    return tip.mOriginateMessageID() != 0 && m_serverIds.contains(tip.mOriginateMessageID());
}

void QEVTipsModel::pageArrived(const QVariant& object) {
    const auto reply = object.value<std::shared_ptr<QEVSyncCloudMessageProtocol>>();
    // The notification also serves chat screens and the other live models.
    if (!reply || reply->sessionType != m_sessionType)
        return;
    m_pageWait->stop();
    TipList page;
    for (const std::shared_ptr<QEVMessage>& tip : reply->messages.value_or(TipList())) {
        // The tips of the bottom one's time come again, and one pushed while the page was on
        // its way is listed already.
        if (!tip || isListed(*tip))
            continue;
        m_messages.append(tip);
        page.append(tip);
        if (tip->mOriginateMessageID() != 0)
            m_serverIds.insert(tip->mOriginateMessageID());
    }
    Q_EMIT didRequestFinishWithTips(this, page);
}

bool QEVTipsModel::insertTip(const std::shared_ptr<QEVMessage>& tip) {
    if (!tip || !belongsToList(m_sessionType, tip->sessionType) || isListed(*tip))
        return false;
    m_messages.prepend(tip);
    if (tip->mOriginateMessageID() != 0)
        m_serverIds.insert(tip->mOriginateMessageID());
    return true;
}

void QEVTipsModel::receiveTips(const TipList& tips) {
    for (const std::shared_ptr<QEVMessage>& tip : tips)
        insertTip(tip);
    Q_EMIT didRecivedTipsModel(this);
}

void QEVTipsModel::sendTipsWithContent(const QString& content, qint8 sessionType,
                                       const QList<qint64>& receiverIds, qint8 receiverType) {
    auto tip = std::make_shared<QEVMessage>();
    tip->mSenderId = QEVSetting::sharedSetting()->userId();
    tip->mRecvTime = QEVClock::now();
    tip->mContent = content;
    tip->mType = MessageContentType::Text;
    tip->msgtype = kTipsSendType;
    tip->sessionType = sessionType;
    for (const qint64 id : receiverIds) {
        QEVMessageRecevier receiver;
        receiver.receiverId = id;
        receiver.msgState = MessageState::Sending;
        tip->mReceivers.append(receiver);
    }
    m_messages.prepend(tip);
    // The stored row exists only to undo a refused send; its id is the send's local id.
    tip->msgId = QEVSQLiteHandler::handler().insertTipsWithTips(*tip);
    if (tip->msgId <= 0)
        qCWarning(lcFalen) << "sent tip not stored; a refusal of it cannot be undone";
    QEVChatConnection::current()->sendMessage(tip, receiverIds, receiverType);
}

void QEVTipsModel::tipRefused(const QString& text) {
    // "<local tip id>:<banned words>"; the connection names the refused tip even when the
    // server's text did not.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool isNumber = false;
    const qint64 localId = text.left(colon).trimmed().toLongLong(&isNumber);
    if (colon < 0 || !isNumber || localId <= 0)
        return;
    const auto held = std::find_if(
        m_messages.begin(), m_messages.end(), [localId](const std::shared_ptr<QEVMessage>& tip) {
            return tip && tip->msgId == localId && tip->mOriginateMessageID() == 0;
        });
    // Only the model holding the tip undoes it, so one alert shows.
    if (held == m_messages.end())
        return;
    Q_EMIT sendRefused(QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(text.mid(colon + 1)));
    m_messages.erase(held);
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (store.queryTipMessageWithMessageId(localId) && !store.deleteTipMessageWithMsgId(localId))
        qCWarning(lcFalen) << "refused tip" << localId << "not deleted from the store";
    Q_EMIT didRequestFinishWithTips(this, TipList());
}
