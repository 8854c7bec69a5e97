/*
 * Keeps one list of notices filled from server pages, stored pages and the user's own sends.
 * Requests go out through the shared chat connection and the answers come back as notifications
 * that other models hear too, so each handler first decides whether an answer is its own: received
 * pages by ticket, sent pages by the list last asked for, send results by the record waiting in
 * m_cacheMessage. A received page ends with its answer, an error or the timeout, whichever comes
 * first. Each of these sets the ticket to 0, so whatever comes later no longer matches.
 */
#include "model/models/QEVMasterTipsModel.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QJsonDocument>

namespace {

// A record the user's own send creates carries this kind.
constexpr qint8 kSentNoticeType = 1;

QString name(const char* notification) {
    return QString::fromLatin1(notification);
}

} // namespace

// The subscriptions are made here, before a request can go out, so an answer cannot arrive ahead
// of its handler. The page timer is single-shot and is started afresh for each received page that
// got a ticket.
QEVMasterTipsModel::QEVMasterTipsModel(qint8 sessionType, QObject* parent)
    : QEVModel(parent)
    , m_sessionType(sessionType)
    , m_pageWait(std::make_unique<QEVTimer>()) {
    m_pageWait->setSingleShot(true);
    connect(m_pageWait.get(), &QEVTimer::timeout, this, [this] {
        // The ticket is zeroed in the same step that retires it, so an answer arriving after the
        // timeout fails the comparison in the handlers below.
        QEVChatConnection::current()->retire(std::exchange(m_pageTicket, 0));
        receivedPageFailed(QString::fromUtf8(kTimeoutText));
    });
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // Received pages carry the ticket of the request they answer: only this model's own count.
    center->observe(name(QEVMasterNoticeListNotify), this, [this](const QVariant& object) {
        const auto claimed = object.value<QEVClaimedReply>();
        // Zero is tested on its own because an idle model holds 0 too, and an answer without a
        // ticket would otherwise match it.
        if (claimed.ticket == 0 || claimed.ticket != m_pageTicket)
            return;
        m_pageTicket = 0;
        m_pageWait->stop();
        // A reply that does not hold this protocol type is passed on as no page, so
        // didRequestFinishWithTips() still goes out and ends the wait.
        const auto reply = claimed.replyAs<QEVNoticeMessageListProtocol>();
        pageArrived(List::Received, reply ? reply->messages : std::nullopt, false);
    });
    // No ticket is compared for sent pages; pageArrived() takes or drops them by m_list.
    center->observe(name(QEVNoticeSendedMessageNotify), this, [this](const QVariant& object) {
        const auto reply = object.value<std::shared_ptr<QEVNoticeSendedMessageProtocol>>();
        pageArrived(List::Sent, reply ? reply->messages : std::nullopt, true);
    });
    center->observe(name(QEVMasterNoticeListErrorNotify), this, [this](const QVariant& object) {
        const auto claimed = object.value<QEVClaimedReply>();
        if (claimed.ticket == 0 || claimed.ticket != m_pageTicket)
            return;
        m_pageTicket = 0;
        // A connection that ended is no connection; the server's refusal is its own text.
        receivedPageFailed(claimed.result == QEVClaimedReply::kResultConnectionLost
                               ? QString()
                               : claimed.text);
    });
    center->observe(name(QEVNoticeSendedMessageErrorNotify), this, [this](const QVariant& object) {
        if (m_list == List::Sent)
            failWith(-1, object.toString());
    });
    center->observe(name(QEVSendNoticeMessageNotify), this,
                    [this](const QVariant& object) { sendAnswered(object); });
    // This error and the banned-word notice below end the same waiting send; the flag decides
    // which signal reports it.
    center->observe(name(QEVSendNoticeMessageErrorNotify), this,
                    [this](const QVariant& object) { sendFailed(object.toString(), false); });
    center->observe(name(QEVSendMastrMessageSensitiveWordNotify), this,
                    [this](const QVariant& object) { sendFailed(object.toString(), true); });
}

QEVMasterTipsModel::~QEVMasterTipsModel() = default;

QString QEVMasterTipsModel::sensitiveWordAlertText(const QString& words) {
    return QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(words);
}

void QEVMasterTipsModel::requestMasterNoticeListWithLastMsgId(qint64 lastMsgId) {
    requestPage(List::Received, lastMsgId);
}

void QEVMasterTipsModel::requestMasterTipsWithLastMsgId(qint64 lastMsgId) {
    requestPage(List::Sent, lastMsgId);
}

void QEVMasterTipsModel::requestPage(List list, qint64 lastMsgId) {
    // Set before anything is sent, because pageArrived() and the error handler for sent pages
    // compare against it.
    m_list = list;
    if (list == List::Received) {
        requestReceivedPage(lastMsgId);
        return;
    }
    QEVChatConnection* connection = QEVChatConnection::current();
    if (connection->isConnected()) {
        QEVNoticeSendedMessageProtocol codec;
        codec.count = kServerPageLength;
        codec.mode = m_mode;
        codec.msgId = lastMsgId;
        connection->getNoticeSendedMessage(codec);
        return;
    }
    // Without a connection the stored page is appended and announced before this call returns, so
    // the caller must be ready for the signal during the call.
    const MessageList page = storedPage(list, lastMsgId);
    m_messages.append(page);
    Q_EMIT didRequestFinishWithTips(this, page);
}

void QEVMasterTipsModel::requestReceivedPage(qint64 lastMsgId) {
    // A page asked before and still under way is not waited for any more: its answer, when it
    // comes, is not this request's.
    m_pageWait->stop();
    m_pageTicket = 0;
    // Kept for receivedPageFailed(), which reads the stored page from the same starting id.
    m_pageAfter = lastMsgId;
    QEVChatConnection* connection = QEVChatConnection::current();
    QEVNoticeMessageListProtocol codec;
    codec.count = kServerPageLength;
    codec.mode = m_mode;
    codec.msgId = lastMsgId;
    if (connection->isConnected())
        m_pageTicket = connection->getMasterNoticeMessageList(codec);
    // The ticket is 0 both without a connection and when the connection gave none for the request,
    // so one test covers the two cases. The timer is not started then, as there is no answer to
    // wait for.
    if (m_pageTicket == 0) {
        receivedPageFailed(QString());
        return;
    }
    m_pageWait->start(kPageTimeoutMs);
    // A server slow to answer leaves no empty list: what was received before shows.
    if (lastMsgId == 0 && m_messages.isEmpty()) {
        m_messages = storedPage(List::Received, 0);
        // The flag marks rows that have to go when the awaited page comes. It stays false for an
        // empty store, which has nothing to show. A repeated request for the newest page finds the
        // list filled and leaves the flag set, so the rows still give way later.
        m_showingStored = !m_messages.isEmpty();
        if (m_showingStored)
            Q_EMIT storedPageShown(this);
    }
}

// The flag is cleared as it is read, so only the first page after the stored rows empties the
// list; later pages are appended to it.
void QEVMasterTipsModel::dropStoredUnderWait() {
    if (std::exchange(m_showingStored, false))
        m_messages.clear();
}

// The two lists have separate queries, and id 0 picks the variant that takes no starting id.
QEVMasterTipsModel::MessageList QEVMasterTipsModel::storedPage(List list, qint64 lastMsgId) {
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (list == List::Received)
        return lastMsgId == 0
                   ? store.queryReceivedMasterMessagesWithLimit(kStorePageLength)
                   : store.queryReceivedMasterMessagesWithMiniId(lastMsgId, kStorePageLength);
    return lastMsgId == 0 ? store.queryMasterMessagesWithLimit(kStorePageLength)
                          : store.queryMasterMessagesWithMiniId(lastMsgId, kStorePageLength);
}

void QEVMasterTipsModel::receivedPageFailed(const QString& text) {
    m_pageWait->stop();
    // Must come before the append. If 11 stored rows were showing under the wait and the newest
    // page fails, the store gives those 11 again, and without the clearing the list would hold 22.
    dropStoredUnderWait();
    // What the store holds is shown in the page's place, with the failure over it. With nothing
    // stored there the list stays where it was, so it can ask for that page again.
    const MessageList page = storedPage(List::Received, m_pageAfter);
    if (!page.isEmpty()) {
        m_messages.append(page);
        Q_EMIT didRequestFinishWithTips(this, page);
    }
    failWith(kPageFailed, text);
}

// A missing page and an empty one differ: a missing page leaves the list as it was, while an empty
// received page still clears the rows shown under the wait. didRequestFinishWithTips() goes out in
// both cases.
void QEVMasterTipsModel::pageArrived(List list, const std::optional<MessageList>& page,
                                     bool storeAsSent) {
    // Every live model hears every page; it takes only those of the list it shows.
    if (list != m_list)
        return;
    // A page that could not be read leaves the stored rows shown.
    if (list == List::Received && page)
        dropStoredUnderWait();
    if (page) {
        // A failed write is only logged; the page is still added to the list and announced.
        if (storeAsSent && !QEVSQLiteHandler::handler().insertIntoMasterMessageWithMessages(*page))
            qCWarning(lcFalen) << "page of sent administrator notices not stored";
        // Null records are kept out of the list, while the page in the signal is passed on as it
        // came.
        for (const std::shared_ptr<QEVMasterMessage>& record : *page) {
            if (record)
                m_messages.append(record);
        }
    }
    Q_EMIT didRequestFinishWithTips(this, page);
}

void QEVMasterTipsModel::sendMasterTipsWithContent(const QString& content,
                                                   const QJsonObject& receivers, qint64 schoolId) {
    const QEVSetting* setting = QEVSetting::sharedSetting();
    auto record = std::make_shared<QEVMasterMessage>();
    record->author = setting->userId();
    record->type = kSentNoticeType;
    record->content = content;
    record->authorName = setting->userName();
    record->authorURL = setting->avatarURL();
    record->time = QEVClock::now();
    // Set before the notice goes out, since sendAnswered() and sendFailed() act only while a
    // record waits here. The record has no server id yet; the answer brings it.
    m_cacheMessage = record;

    QEVSendNoticeMessageProtocol codec;
    codec.schoolId = schoolId;
    codec.text = content;
    codec.receiverIDs =
        QString::fromUtf8(QJsonDocument(receivers).toJson(QJsonDocument::Indented));
    QEVChatConnection::current()->sendNoticeMessage(codec);
}

void QEVMasterTipsModel::sendAnswered(const QVariant& object) {
    // Only the model that sent has a record waiting for the answer.
    if (!m_cacheMessage)
        return;
    // Taken out of the cache before the signal, so a slot that sends another notice from within it
    // does not have the new record cleared afterwards.
    const std::shared_ptr<QEVMasterMessage> record = std::move(m_cacheMessage);
    m_cacheMessage.reset();
    // If the reply cannot be read as this type, the record keeps the id it was created with and
    // still goes on top of the list.
    if (const auto reply = object.value<std::shared_ptr<QEVSendNoticeMessageProtocol>>())
        record->messageId = reply->sendMsgId;
    m_messages.prepend(record);
    Q_EMIT didMasterSendNoticeSuccess(this);
}

void QEVMasterTipsModel::sendFailed(const QString& text, bool bannedWord) {
    if (!m_cacheMessage)
        return;
    // Sending added nothing to the list, so dropping the waiting record is all there is to undo.
    // It happens before the signals, which leaves a slot free to send again.
    m_cacheMessage.reset();
    if (bannedWord)
        Q_EMIT sendRefused(sensitiveWordAlertText(text));
    else
        failWith(-1, text);
}

void QEVMasterTipsModel::insertTip(const std::shared_ptr<QEVMasterMessage>& tip) {
    if (tip)
        m_messages.prepend(tip);
}

void QEVMasterTipsModel::clearUnreadTips() {
    // After stopInterfaceWithPage() the session type is 0, so the counter is left alone from then
    // on.
    if (m_sessionType == SessionType::ClassNotice)
        QEVTipsUnReadHandler::handler()->setUnReadMasterNoticeCount(0);
}
