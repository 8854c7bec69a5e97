/*
 * Stands in for the chat connection and answers nothing by itself. Constructing it makes it the
 * current connection; calls from the handlers are then recorded in public lists for the test to
 * inspect. The test sets the flags to imitate a lost or failing connection, and plays the server's
 * part by ending a recorded history request or by announcing a tips page through the notification
 * centre. Ids handed out are positions in those lists.
 */
#pragma once

#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVChatConnection.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"

#include <QList>

#include <functional>

namespace falen::test {

//! Records what the handlers ask of the connection; installed for the lifetime of the object.
class FakeChatConnection final : public QEVChatConnection {
public:
    // `message` is shared with the caller, so later changes to it show here too; `content` is a
    // copy made at sending and keeps the text of that moment.
    struct Sent {
        QEVMessagePtr message;
        QList<qint64> receiverIds;
        qint8 receiverType = 0;
        //! The content as it went out.
        QString content;
    };
    struct HistoryRequest {
        qint8 sessionType = 0;
        qint64 sessionIndex = 0;
        QDateTime date;
        qint8 length = 0;
        std::function<void(const QEVHistoryPageEnd&)> ended;
    };

    FakeChatConnection() { QEVChatConnection::setCurrent(this); }
    // Leaves no current connection rather than restoring an earlier one, so two of these should
    // not overlap.
    ~FakeChatConnection() override { QEVChatConnection::setCurrent(nullptr); }

    // The flags are read at each call, so a test can change them midway. Most calls are recorded
    // whatever the flags say; only history and received-notice requests can be turned away.
    bool connected = true;
    //! Not connected, but being connected again.
    bool reconnecting = false;
    QList<Sent> sent;
    QList<QEVMessagePtr> deletedMessages;
    QList<QEVTopicPtr> deletedSessions;
    // Ids come from the length of this list, so clearing it midway would hand out the same ids
    // again. The same holds for receivedNoticePages.
    QList<HistoryRequest> historyRequests;
    QList<QEVMessagePtr> quickReplies;
    QList<qint8> masterContactRequests;
    int forumListRequests = 0;
    QList<QEVNoticeMessageListProtocol> receivedNoticePages;
    QList<QEVNoticeSendedMessageProtocol> sentNoticePages;
    QList<QEVSendNoticeMessageProtocol> sentNotices;
    //! Connected, yet every request fails to go out.
    bool sendsNothing = false;
    QList<quint64> retired;

    bool isConnected() const override { return connected; }
    bool isConnectedOrReconnecting() const override { return connected || reconnecting; }
    void sendMessage(const QEVMessagePtr& message, const QList<qint64>& receiverIds,
                     qint8 receiverType) override {
        sent.append({message, receiverIds, receiverType, message->mContent});
    }
    void deleteMessage(const QEVMessagePtr& message) override { deletedMessages.append(message); }
    void deleteSession(const QEVTopicPtr& topic) override { deletedSessions.append(topic); }
    //! Ids count up from 1; 0 (nothing asked) while not connected or `sendsNothing`.
    quint64 syncHistoryCloudMessage(qint8 sessionType, qint64 sessionIndex, const QDateTime& date,
                                    qint8 length,
                                    std::function<void(const QEVHistoryPageEnd&)> ended) override {
        // A request turned away leaves no record, and its `ended` is never called.
        if (!connected || sendsNothing)
            return 0;
        historyRequests.append({sessionType, sessionIndex, date, length, std::move(ended)});
        // The size after appending: the request at index 0 has id 1, the one at index 1 has id 2.
        return quint64(historyRequests.size());
    }
    //! The history page asked `index`-th (from 0) ends as `result`, as the connection tells it.
    void endHistoryRequest(qsizetype index,
                           QEVHistoryPageEnd::Result result = QEVHistoryPageEnd::Answered) {
        QEVHistoryPageEnd end;
        end.result = result;
        // Calls a copy of the callback, since it may ask for the next page, and that append can
        // move the list's entries. The entry stays, so ending the same index twice calls it twice.
        if (const auto ended = historyRequests.at(index).ended)
            ended(end);
    }
    void quickReplyMessage(const QEVMessagePtr& message) override { quickReplies.append(message); }
    void getMasterContactWithGrouptype(qint8 groupType) override {
        masterContactRequests.append(groupType);
    }
    void requestForumList() override { ++forumListRequests; }
    //! Tickets count up from 1; 0 (nothing sent) while `sendsNothing`.
    quint64 getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec) override {
        // Unlike the history request, this does not look at `connected`; a test that wants a
        // refusal must set `sendsNothing`.
        if (sendsNothing)
            return 0;
        receivedNoticePages.append(codec);
        return quint64(receivedNoticePages.size());
    }
    // Only notes the number; the recorded request stays in its list. History ids and notice
    // tickets are counted separately, so the same number can occur in both.
    void retire(quint64 ticket) override { retired.append(ticket); }
    void getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec) override {
        sentNoticePages.append(codec);
    }
    void sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec) override {
        sentNotices.append(codec);
    }

    //! What the connection announces for a tips history page (0x2113, session index -1).
    static void answerTipsPage(qint8 sessionType, const QList<QEVMessagePtr>& tips) {
        // Goes out as a notification only. A matching entry in historyRequests stays open until
        // endHistoryRequest() is called for it.
        auto reply = std::make_shared<QEVSyncCloudMessageProtocol>();
        reply->sessionType = sessionType;
        reply->sessionIndex = -1;
        reply->messages = tips;
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVNotifySynHistoryMessage), reply);
    }
};

} // namespace falen::test
