// What the school keeps for a class and a child (the course table, the red flowers) and the
// administrator notices.
#include "connection/QEVSchoolRequests.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVSafflowerCountProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "store/QEVSQLiteHandler.h"

using namespace replies;

// The search goes out under a ticket that its reply will carry. When sendTracked() gives no
// ticket, value_or(0) makes it 0, so a caller must read 0 as a request that never left and not
// wait for an answer to it.
quint64 QEVSchoolRequests::courseTableSearchWithClassId(qint64 classId)
{
    QEVCourseTableSearchProtocol codec;
    codec.classID = classId;
    return m_connection.sendTracked(0x1127, codec).value_or(0);
}

quint64 QEVSchoolRequests::courseTableUpdate(const QEVCourseTableUpdateProtocol& codec)
{
    return m_connection.sendTracked(0x1129, codec).value_or(0);
}

// No ticket comes back, and what sendRequest() returns is dropped: the caller learns the count
// from the notification that processSafflowerCount() posts, and is not told here when nothing was
// sent.
void QEVSchoolRequests::safflowerCount(qint64 parentId)
{
    QEVSafflowerCountProtocol codec;
    codec.parentID = parentId;
    m_connection.sendRequest(0x210B, codec);
}

quint64 QEVSchoolRequests::safflowerRecords(const QEVSafflowerRecordsProtocol& codec)
{
    return m_connection.sendTracked(0x210D, codec).value_or(0);
}

// The returned ticket is what a requester compares with the one processMasterNoticeMessageList()
// puts in its QEVClaimedReply. Without that comparison, two screens asking for pages at once would
// each take the other's page for its own.
quint64 QEVSchoolRequests::getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec)
{
    return m_connection.sendClaimedRequest(0x6105, codec);
}

void QEVSchoolRequests::getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec)
{
    m_connection.sendRequest(0x6109, codec);
}

void QEVSchoolRequests::sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec)
{
    m_connection.sendRequest(0x6103, codec);
}

void QEVSchoolRequests::processCourseTableSearch(QEVMessagePacket& packet)
{
    // One name for both outcomes: the observer tells them apart by the object.
    announce<QEVCourseTableSearchProtocol>(packet, QEVNotifyCourseTableSearchNotify,
                                           QEVNotifyCourseTableSearchNotify);
}

// Unlike the search above, a refused update has a notification name of its own, so an observer
// needs to register for both names to hear either outcome.
void QEVSchoolRequests::processCourseTableUpdate(QEVMessagePacket& packet)
{
    announce<QEVCourseTableUpdateProtocol>(packet, QEVNotifyCourseTableUpdateNotify,
                                           QEVNotifyCourseTableUpdateErrorNotify);
}

void QEVSchoolRequests::processSafflowerCount(QEVMessagePacket& packet)
{
    announce<QEVSafflowerCountProtocol>(packet, QEVNotifyQEVSafflowerCount);
}

void QEVSchoolRequests::processSafflowerRecords(QEVMessagePacket& packet)
{
    announce<QEVSafflowerRecordsProtocol>(packet, QEVNotifyQEVSafflowerRecords,
                                          QEVNotifyQEVSafflowerRecordsFailed);
}

// The result code is read by hand here because its value, not just success or failure, picks the
// notification. A 0 is followed by the reply's body; for other codes a text is read instead. So 3
// posts the sensitive-word notification with its text, while 5 would post the general error with
// its text.
void QEVSchoolRequests::processSendNoticeMessage(QEVMessagePacket& packet)
{
    // Result 3 is a banned word, as for chat messages; its text names the words.
    constexpr qint16 kBannedWord = 3;
    const qint16 result = packet.readShort();
    if (result == 0) {
        auto reply = std::make_shared<QEVSendNoticeMessageProtocol>();
        reply->clientUnpackImpl(packet);
        center()->postObject(QString::fromLatin1(QEVSendNoticeMessageNotify), reply);
        return;
    }
    const QString text = packet.readUTF8String();
    center()->post(QString::fromLatin1(result == kBannedWord
                                           ? QEVSendMastrMessageSensitiveWordNotify
                                           : QEVSendNoticeMessageErrorNotify),
                   text);
}

void QEVSchoolRequests::processMasterNoticeMessageList(QEVMessagePacket& packet)
{
    // The conversation list and the notice list ask for pages alike: the ticket tells whose
    // request a page answers.
    QEVClaimedReply claimed;
    // Taken from the reply being handled now, before the outcome is known, so that a refusal
    // carries its ticket as a page does.
    claimed.ticket = m_connection.pairing().reply().ticket;
    QString text;
    if (!readResult(packet, &text)) {
        // A fixed 1 marks the refusal, whatever code the server gave; an observer that needs the
        // reason has the text.
        claimed.result = 1;
        claimed.text = text;
        center()->postObject(QString::fromLatin1(QEVMasterNoticeListErrorNotify), claimed);
        return;
    }
    auto reply = std::make_shared<QEVNoticeMessageListProtocol>();
    reply->clientUnpackImpl(packet);
    // The page goes to the store before it is announced, so an observer that reads the store on
    // the notification comes after the insert. A reply without a message list is stored as an
    // empty one and is still announced, which lets the requester stop waiting.
    QEVSQLiteHandler::handler().insertIntoReceivedMasterMessageWithMessages(
        reply->messages.value_or(QList<std::shared_ptr<QEVMasterMessage>>()));
    claimed.reply = reply;
    center()->postObject(QString::fromLatin1(QEVMasterNoticeListNotify), claimed);
}

// A pushed notice starts with a result and, on failure, a text, like the replies here. It is
// announced without a ticket, since no requester has to recognise it as its own.
void QEVSchoolRequests::processNoticeMessagePushed(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        center()->post(QString::fromLatin1(QEVNoticeMessagePushedErrorNotify), text);
        return;
    }
    auto reply = std::make_shared<QEVPushMessageProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNoticeMessagePushedNotify), reply);
}

// The ticket is not passed on, in keeping with getNoticeSendedMessage(), which returns none:
// observers of this notification cannot tell which request a page answers.
void QEVSchoolRequests::processNoticeSendedMessage(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        center()->post(QString::fromLatin1(QEVNoticeSendedMessageErrorNotify), text);
        return;
    }
    auto reply = std::make_shared<QEVNoticeSendedMessageProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVNoticeSendedMessageNotify), reply);
}
