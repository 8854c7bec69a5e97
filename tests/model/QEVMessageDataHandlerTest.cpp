#include "model/handler/QEVMessageDataHandler.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/ChatHandlerFixture.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "store/QEVSQLiteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

using namespace falen::test;

TEST_F(QEVMessageDataHandlerTest, FirstSendStoresConversationMessageAndSendingState) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    const QEVTopicPtr topic = openContactTopic();
    const auto message = textMessage(QStringLiteral("你好"));
    chats()->sendMessage(message);

    EXPECT_GT(topic->mTopicId, 0);
    EXPECT_GT(message->msgId, 0);
    EXPECT_EQ(message->mTopicId, topic->mTopicId);
    EXPECT_EQ(storedStates(message->msgId), QList<qint64>{MessageState::Sending});
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].receiverIds, QList<qint64>{10});
    EXPECT_EQ(connection->sent[0].receiverType, SendReceiverType::Person);
    EXPECT_EQ(chats()->messageArray().last(), message);

    // The acknowledgement: state 1 with the terminate id, in memory and store.
    QEVMessageDataHandler::SendAcknowledgement ack;
    ack.clientMessageID = message->msgId;
    ack.originateMessageID = 7001;
    ack.recvTime = QEVClock::now();
    ack.terminateMessageIDs = {{10, 8001}};
    chats()->processSendMessageProtocol(ack);
    EXPECT_EQ(message->mOriginateMessageID(), 7001);
    EXPECT_EQ(message->mReceivers[0].msgState, MessageState::Accepted);
    EXPECT_EQ(message->mReceivers[0].sessionID, 8001);
    EXPECT_EQ(storedStates(message->msgId), QList<qint64>{MessageState::Accepted});

    // The server's later reports reach the stored row of that terminate id only.
    chats()->setMessageState(8001, MessageState::Received);
    EXPECT_EQ(storedStates(message->msgId), QList<qint64>{MessageState::Received});
    EXPECT_EQ(message->mReceivers[0].msgState, MessageState::Accepted);

    // The watchdog was stopped by the acknowledgement.
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(storedStates(message->msgId), QList<qint64>{MessageState::Received});
}

TEST_F(QEVMessageDataHandlerTest, GroupSendsNameTheGroupAndStoreOneRowPerMember) {
    for (qint64 id : {21, 22, 23})
        storeContact(id, QStringLiteral("家长%1").arg(id), 2);
    reloadContacts();
    QEVContactDataHandler::handler()->addGroupWithGroupId(600, QStringLiteral("兴趣组"),
                                                          {21, 22, 23});
    auto topic = std::make_shared<QEVTopicGroup>(600, TopicReceiverType::CustomGroup);
    topic->mTopicTilte = QStringLiteral("兴趣组");
    chats()->setTopic(topic);
    const auto message = textMessage(QStringLiteral("明天见"));
    chats()->sendMessage(message);
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].receiverIds, QList<qint64>{600});
    EXPECT_EQ(connection->sent[0].receiverType, SendReceiverType::Group);
    EXPECT_EQ(storedStates(message->msgId).size(), 3);

    auto multi = std::make_shared<QEVTopicMulti>(-1, QList<qint64>{21, 23});
    multi->mTopicTilte = QStringLiteral("家长21等");
    chats()->setTopic(multi);
    chats()->sendMessage(textMessage(QStringLiteral("通知")));
    ASSERT_EQ(connection->sent.size(), 2);
    EXPECT_EQ(connection->sent[1].receiverIds, (QList<qint64>{21, 23}));
    EXPECT_EQ(connection->sent[1].receiverType, SendReceiverType::Person);
}

TEST_F(QEVMessageDataHandlerTest, OfflineTimeoutAndLateAcknowledgement) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    openContactTopic();

    connection->connected = false;
    const auto offline = textMessage(QStringLiteral("离线"));
    chats()->sendMessage(offline);
    EXPECT_EQ(offline->mReceivers[0].msgState, MessageState::Offline);
    EXPECT_EQ(storedStates(offline->msgId), QList<qint64>{MessageState::Offline});
    EXPECT_EQ(timeline.activeTimerCount(), 0);

    // Resending a failed message adds no row and waits again.
    connection->connected = true;
    chats()->reSendMessage(offline);
    EXPECT_EQ(store().queryMessageWithTopicId(offline->mTopicId).size(), 1);
    EXPECT_EQ(offline->mReceivers[0].msgState, MessageState::Sending);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(offline->mReceivers[0].msgState, MessageState::TimedOut);
    EXPECT_EQ(storedStates(offline->msgId), QList<qint64>{MessageState::TimedOut});

    // A reply after the timeout still wins.
    QEVMessageDataHandler::SendAcknowledgement ack;
    ack.clientMessageID = offline->msgId;
    ack.originateMessageID = 7002;
    ack.recvTime = QEVClock::now();
    chats()->processSendMessageProtocol(ack);
    EXPECT_EQ(offline->mReceivers[0].msgState, MessageState::Accepted);
    EXPECT_EQ(offline->mReceivers[0].sessionID, 0); // missing from the reply's map
    EXPECT_EQ(storedStates(offline->msgId), QList<qint64>{MessageState::Accepted});
}

TEST_F(QEVMessageDataHandlerTest, ReloadWhileWaitingKeepsAcknowledgementAndWatchdogTogether) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    openContactTopic();
    const auto message = textMessage(QStringLiteral("在吗"));
    chats()->sendMessage(message);

    chats()->loadTopics();
    EXPECT_EQ(chats()->getMessageWithMessageId(message->msgId), message);

    QEVMessageDataHandler::SendAcknowledgement ack;
    ack.clientMessageID = message->msgId;
    ack.originateMessageID = 7003;
    ack.recvTime = QEVClock::now();
    ack.terminateMessageIDs = {{10, 8003}};
    chats()->processSendMessageProtocol(ack);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(message->mReceivers[0].msgState, MessageState::Accepted);
    EXPECT_EQ(storedStates(message->msgId), QList<qint64>{MessageState::Accepted});
}

TEST_F(QEVMessageDataHandlerTest, PictureAcknowledgementReplacesTheFileNameByTheAddress) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    openContactTopic();
    auto picture = textMessage(QStringLiteral("1.webp"));
    picture->mType = MessageContentType::Picture;
    auto text = textMessage(QStringLiteral("文字"));
    // Each is the newest when it is accepted: neither moves, yet the chat must learn the
    // picture's address to show it.
    int& updates = countPosts(QEVNotifyMessageUpdate);
    QList<int> updatesPerAcknowledgement;
    for (const auto& message : {picture, text}) {
        chats()->sendMessage(message);
        const int before = updates;
        QEVMessageDataHandler::SendAcknowledgement ack;
        ack.clientMessageID = message->msgId;
        ack.originateMessageID = 7100 + message->msgId;
        ack.recvTime = QEVClock::now();
        ack.content = "http://media/p/1.webp";
        chats()->processSendMessageProtocol(ack);
        updatesPerAcknowledgement.append(updates - before);
    }
    EXPECT_EQ(updatesPerAcknowledgement, (QList<int>{1, 0}));
    EXPECT_EQ(picture->mContent, QStringLiteral("http://media/p/1.webp"));
    EXPECT_EQ(text->mContent, QStringLiteral("文字"));
    const QList<QEVMessagePtr> rows =
        store().queryMessageWithOriginateId(picture->mOriginateMessageID());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->mContent, picture->mContent);
}

TEST_F(QEVMessageDataHandlerTest, ReceivedBatchIsStoredOnceAndAnnouncedOnce) {
    storeContact(10, QStringLiteral("王老师"));
    storeContact(11, QStringLiteral("李老师"));
    reloadContacts();
    int& updates = countPosts(QEVNotifyMessageUpdate);
    const auto first = receivedMessage(1, 10, QStringLiteral("一"));
    const auto again = receivedMessage(1, 10, QStringLiteral("一"));
    const auto second = receivedMessage(2, 11, QStringLiteral("二"));
    const auto stranger = receivedMessage(3, 99, QStringLiteral("陌生人"));
    const QEVMessageDataHandler::ReceiveResult result =
        chats()->processReceiverMessages({first, again, second, stranger});

    EXPECT_EQ(updates, 1);
    EXPECT_EQ(result.added, (QList<QEVMessagePtr>{first, second}));
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(chats()->unReadMessageCount(), 2);
    const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    EXPECT_GT(topic->mTopicId, 0);
    EXPECT_EQ(topic->mTopicTilte, QStringLiteral("王老师"));
    EXPECT_EQ(topic->unReadMsg(), 1);
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 1);

    // Delivered again after a restart, when it is stored but not loaded: still stored once.
    chats()->logout();
    QEVContactDataHandler::handler()->reloadContact();
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("一"))});
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 1);
}

// Messages of one second, received newest first as a page brings them, read oldest first in the
// open chat, with the newest in front for the list, before and after a reload.
TEST_F(QEVMessageDataHandlerTest, MessagesOfOneSecondKeepTheServersOrder) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    QList<QEVMessagePtr> page;
    for (qint64 serverId = 5; serverId >= 1; --serverId)
        page << receivedMessage(serverId, 10, QStringLiteral("历史%1").arg(serverId));
    chats()->processReceiverMessages(page);
    QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    EXPECT_EQ(serverIds(topic->mMsgs), (QList<qint64>{5, 4, 3, 2, 1}));
    // Reloaded, the list holds only the newest message until the chat is opened.
    chats()->loadTopics();
    topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    EXPECT_EQ(serverIds(topic->mMsgs), (QList<qint64>{5}));
    chats()->setTopic(topic);
    chats()->fetchRefreshMessages();
    EXPECT_EQ(serverIds(chats()->messageArray()), (QList<qint64>{1, 2, 3, 4, 5}));
}

// An own message goes after every message shown when it was sent: also when this machine's
// clock lags, and when the server accepts it within the same second under an id of its own
// numbering (a sender's ids and the ids a receiver's copies carry are counted apart). Sent by a
// clock that runs ahead, it moves to the server's time on acceptance, under a reply that came
// in meanwhile with a later time.
TEST_F(QEVMessageDataHandlerTest, OwnMessagesFollowWhatWasShownAndTakeTheServersTime) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    const QDateTime second = QEVClock::now().addSecs(60); // the server's clock is ahead
    const auto morning = receivedMessage(500, 10, QStringLiteral("早"));
    morning->mRecvTime = second;
    chats()->processReceiverMessages({morning});
    const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats()->setTopic(topic);
    chats()->setChatScreenOpenProbe([] { return true; });
    chats()->fetchRefreshMessages();

    const auto lagging = textMessage(QStringLiteral("好"));
    chats()->sendMessage(lagging);
    EXPECT_EQ(topic->mMsgs.first(), lagging);
    acceptSent(lagging, 7, second);
    EXPECT_EQ(topic->mMsgs.first(), lagging);

    timeline.advance(3'660'000); // now an hour ahead of it
    const auto ahead = textMessage(QStringLiteral("明天见"));
    chats()->sendMessage(ahead);
    const auto reply = receivedMessage(501, 10, QStringLiteral("几点？"));
    reply->mRecvTime = second.addSecs(10);
    chats()->processReceiverMessages({reply});
    EXPECT_EQ(topic->mMsgs.first(), ahead);
    acceptSent(ahead, 8, second.addSecs(5));
    EXPECT_EQ(serverIds(topic->mMsgs), (QList<qint64>{501, 8, 7, 500}));
    EXPECT_EQ(chats()->messageArray().value(2), ahead) << "the open chat shows the move";

    chats()->loadTopics();
    EXPECT_EQ(serverIds(chats()->getTopicWithContactId(10, TopicReceiverType::Contact)->mMsgs),
              (QList<qint64>{501, 8, 7, 500}));
}

// Messages of one second keep the service's times to the millisecond, whichever way they came:
// pushed ones, an own message the service took between them, and one pulled after a restart show
// in the order the service took them in, and the newest of them is the conversation's last.
TEST_F(QEVMessageDataHandlerTest, MessagesOfOneSecondKeepTheOrderTheServiceTookThemIn) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    const QDateTime second = QDateTime::fromSecsSinceEpoch(QEVClock::now().toSecsSinceEpoch());
    const auto arriving = [&](qint64 serverId, qint64 msec) {
        const auto message = receivedMessage(serverId, 10, QStringLiteral("第%1条").arg(serverId));
        message->mRecvTime = second.addMSecs(msec);
        return message;
    };
    chats()->processReceiverMessages({arriving(1000, 100)});
    QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats()->setTopic(topic);
    const auto answer = textMessage(QStringLiteral("九点"));
    chats()->sendMessage(answer);
    acceptSent(answer, 7, second.addMSecs(200));
    chats()->processReceiverMessages({arriving(1001, 300)});
    chats()->processReceiverMessages({arriving(1002, 400)});
    EXPECT_EQ(serverIds(topic->mMsgs), (QList<qint64>{1002, 1001, 7, 1000}));

    // A new start, then one more of that second, pulled; and one of the same millisecond as
    // the last, which the service numbered after it.
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    chats()->processReceiverMessages({arriving(1004, 500), arriving(1003, 500)});
    topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->mMsgs.first()->mOriginateMessageID(), 1004) << "the list's last message";
    chats()->setTopic(topic);
    chats()->fetchRefreshMessages();
    EXPECT_EQ(serverIds(chats()->messageArray()), (QList<qint64>{1000, 7, 1001, 1002, 1003, 1004}));
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats()->loadTopicMsgs(topic);
    EXPECT_EQ(serverIds(topic->mMsgs), (QList<qint64>{1004, 1003, 1002, 1001, 7, 1000}));
}

// A text longer than any row shows is held by its start once stored, received, sent or read back
// from the store; whatever needs it whole reads it from the store, a resend sends it whole, and
// the acceptance leaves the stored text whole.
TEST_F(QEVMessageDataHandlerTest, LongTextsAreHeldByTheirStartAndReadWholeFromTheStore) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    constexpr qsizetype kHeld = QEVMessage::kHeldTextLength;
    const QStringList texts{
        QString(kHeld * 50, QChar(0x5B57)),             // megabytes of Chinese, in short
        QStringLiteral("\U0001F600").repeated(kHeld),  // pairs of UTF-16 units
        QString(kHeld, QLatin1Char('a')),               // as long as is held
        QString(kHeld + 1, QLatin1Char('a')),
    };
    QList<QEVMessagePtr> received;
    for (qsizetype i = 0; i < texts.size(); ++i)
        received << receivedMessage(100 + i, 10, texts.at(i));
    chats()->processReceiverMessages(received);
    const auto expectHeld = [&](const QEVMessagePtr& message, const QString& whole) {
        SCOPED_TRACE(whole.size());
        ASSERT_TRUE(message);
        EXPECT_EQ(message->isContentCut(), whole.size() > kHeld);
        EXPECT_LE(message->mContent.size(), kHeld);
        EXPECT_GT(message->mContent.size(), kHeld - 2);
        EXPECT_TRUE(whole.startsWith(message->mContent));
        EXPECT_EQ(chats()->wholeContent(*message), whole);
    };
    for (qsizetype i = 0; i < texts.size(); ++i)
        expectHeld(received.at(i), texts.at(i));

    QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats()->setTopic(topic);
    connection->connected = false; // it fails, to be sent again after a new start
    const QString own = texts.first() + QStringLiteral("完");
    const auto sent = textMessage(own);
    chats()->sendMessage(sent);
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent.last().content, own);
    expectHeld(sent, own);

    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    expectHeld(topic->mMsgs.value(0), own);
    chats()->setTopic(topic);
    chats()->fetchRefreshMessages();
    const QList<QEVMessagePtr> shown = chats()->messageArray();
    ASSERT_EQ(shown.size(), texts.size() + 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
        expectHeld(shown.at(i), texts.at(i));

    connection->connected = true;
    const QEVMessagePtr failed = shown.last();
    chats()->reSendMessage(failed);
    ASSERT_EQ(connection->sent.size(), 2);
    EXPECT_EQ(connection->sent.last().content, own);
    acceptSent(failed, 9, QEVClock::now());
    EXPECT_EQ(failed->mOriginateMessageID(), 9);
    expectHeld(failed, own);
}

// Every conversation that can be shown is loaded (a lost title falls back to the contact's id)
// and the unread total counts only what is shown, so every unread message can be cleared.
TEST_F(QEVMessageDataHandlerTest, LoadingShowsEveryConversationAndReadsSendingAsOffline) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    openContactTopic();
    connection->connected = true;
    const auto message = textMessage(QStringLiteral("未确认"));
    chats()->sendMessage(message);
    const qint64 goodId = message->mTopicId;
    store().updateTopicWithUnReadCount(2, goodId);
    // A row without the request it went out with (an earlier version's): nothing sends it again,
    // so "sending" reads as not sent.
    store().deleteMessageSendWithMsgId(message->msgId);

    auto nameless = std::make_shared<QEVTopic>(12, TopicReceiverType::Contact);
    auto strange = std::make_shared<QEVTopic>(13, qint16(7));
    strange->mTopicTilte = QStringLiteral("类型7");
    for (const auto& topic : {nameless, strange}) {
        const qint64 id = chats()->saveTopic(topic);
        store().updateTopicWithUnReadCount(3, id);
    }

    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    EXPECT_EQ(chats()->topics().size(), 2);
    EXPECT_EQ(chats()->unReadMessageCount(), 5);
    const QEVTopicPtr loaded = chats()->getTopicWithTopicId(goodId);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->mMsgs.size(), 1);
    // The list has the newest message; the delivery states come with the newest page, which
    // opening the chat reads.
    EXPECT_TRUE(loaded->mMsgs[0]->mReceivers.isEmpty());
    chats()->loadNewestPage(loaded);
    ASSERT_EQ(loaded->mMsgs.size(), 1);
    ASSERT_EQ(loaded->mMsgs[0]->mReceivers.size(), 1);
    EXPECT_EQ(loaded->mMsgs[0]->mReceivers[0].msgState, MessageState::Offline);
    const QEVTopicPtr untitled = chats()->getTopicWithContactId(12, TopicReceiverType::Contact);
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->mTopicTilte, QStringLiteral("12"));
    chats()->clearTopicUnreadMsg(untitled);
    EXPECT_EQ(chats()->unReadMessageCount(), 2);
}

TEST_F(QEVMessageDataHandlerTest, ContactNotificationBurstReloadsOnce) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QCoreApplication::processEvents();
    int& refreshes = countPosts(QEVChatMessageRefreshNotify);
    for (int i = 0; i < 20; ++i)
        QEVNotificationCenter::defaultCenter()->post(QEVNotifyContactUpdate);
    EXPECT_EQ(refreshes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(QEVMessageDataHandlerTest, DeletingMediaRemovesOnlyAPlainFileOfAPictureOrVoice) {
    const QDir cache(QEVEnvironment::cacheDirectory());
    const QString inside = cache.absoluteFilePath(QStringLiteral("photo.webp"));
    const QString outside =
        QDir(QEVEnvironment::documentsRoot()).absoluteFilePath(QStringLiteral("keep.txt"));
    struct Case {
        quint64 kind;
        QString content;
        QString expectedFile;
    };
    const Case cases[] = {
        {MessageContentType::Picture, QStringLiteral("http://m/x/photo.webp"), inside},
        {MessageContentType::Voice, QStringLiteral("photo.webp"), inside},
        // A downloaded voice is kept under its whole address.
        {MessageContentType::Voice, QStringLiteral("http://m/x/photo.webp"),
         Utils::cachePathForVoice(QStringLiteral("http://m/x/photo.webp"))},
        {MessageContentType::Text, QStringLiteral("photo.webp"), QString()},
        {MessageContentType::Picture, QStringLiteral(".."), QString()},
        {MessageContentType::Picture, QStringLiteral("a/"), QString()},
        {MessageContentType::Picture, QStringLiteral("/"), QString()},
        {MessageContentType::Voice, QStringLiteral("."), QString()},
        {MessageContentType::Picture, QStringLiteral("..\\keep.txt"), QString()},
    };
    for (const Case& c : cases) {
        QEVMessage message;
        message.mType = c.kind;
        message.mContent = c.content;
        EXPECT_EQ(QEVMessageDataHandler::mediaFileOfMessage(message), c.expectedFile)
            << c.content.toStdString();
    }

    QFile(inside).open(QIODevice::WriteOnly);
    QFile(outside).open(QIODevice::WriteOnly);
    auto text = textMessage(QStringLiteral("../keep.txt"));
    chats()->deleteMessageContent(text);
    auto picture = textMessage(QStringLiteral("photo.webp"));
    picture->mType = MessageContentType::Picture;
    chats()->deleteMessageContent(picture);
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(QEVMessageDataHandlerTest, DeletedConversationTakesItsCloudSessionAlong) {
    storeContact(10, QStringLiteral("王老师"));
    storeContact(11, QStringLiteral("李老师"));
    reloadContacts();
    const QEVTopicPtr topic = openContactTopic(10);
    chats()->sendMessage(textMessage(QStringLiteral("一")));
    auto* sessions = QEVSyncSessionManager::instance();
    auto session = std::make_shared<SessionInfo>();
    session->sessionIndex = 0;
    session->topicId = topic->mTopicId;
    sessions->setSessions({session});
    sessions->saveData();

    chats()->deleteTopic(topic);
    ASSERT_EQ(connection->deletedSessions.size(), 1);
    EXPECT_EQ(connection->deletedSessions[0], topic);
    EXPECT_TRUE(chats()->topics().isEmpty());

    // The next conversation may get the same row id; no session points at it.
    auto next = std::make_shared<QEVTopic>(11, TopicReceiverType::Contact);
    next->mTopicTilte = QStringLiteral("李老师");
    chats()->saveTopic(next);
    EXPECT_FALSE(sessions->getSessionByTopic(*next));
    EXPECT_EQ(session->topicId, -1);
}

// Deleting a conversation whose loaded messages were all deleted one by one still deletes its
// older stored ones; the next conversation gets a new id and shows only its own messages.
TEST_F(QEVMessageDataHandlerTest, DeletedConversationLeavesNothingForTheNextOne) {
    storeContact(10, QStringLiteral("王老师"));
    storeContact(11, QStringLiteral("李老师"));
    reloadContacts();
    QList<QEVMessagePtr> history;
    for (int i = 1; i <= 15; ++i)
        history << receivedMessage(i, 10, QStringLiteral("旧消息%1").arg(i));
    chats()->processReceiverMessages(history);
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    const QEVTopicPtr old = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(old);
    chats()->loadNewestPage(old);
    ASSERT_EQ(old->mMsgs.size(), 10);
    for (const QEVMessagePtr& message : QList<QEVMessagePtr>(old->mMsgs))
        chats()->deleteMessage(message, old);
    ASSERT_TRUE(old->mMsgs.isEmpty());
    chats()->deleteTopic(old);
    EXPECT_TRUE(store().queryMessageWithTopicId(old->mTopicId).isEmpty());

    chats()->processReceiverMessages({receivedMessage(99, 11, QStringLiteral("新消息"))});
    const QEVTopicPtr next = chats()->getTopicWithContactId(11, TopicReceiverType::Contact);
    ASSERT_TRUE(next);
    EXPECT_NE(next->mTopicId, old->mTopicId);
    const QList<QEVMessagePtr> shown = store().queryMessageWithTopicId(next->mTopicId);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->mSenderId, 11);
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    EXPECT_EQ(chats()->topics().size(), 1);
    EXPECT_EQ(chats()->unReadMessageCount(), 1);
}

// An acceptance that comes after its message was deleted, when a received message has taken
// the freed local id, leaves the received message as it was; a delivery report naming terminate
// id 0 names no receiver row.
TEST_F(QEVMessageDataHandlerTest, LateAcknowledgementAfterDeleteAndIdReuse) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    const QEVTopicPtr topic = openContactTopic();
    const auto sent = textMessage(QStringLiteral("发出后删除"));
    chats()->sendMessage(sent);
    const qint64 freedId = sent->msgId;
    const auto waiting = textMessage(QStringLiteral("等待确认"));
    chats()->sendMessage(waiting);
    chats()->setMessageState(0, MessageState::Received);
    EXPECT_EQ(storedStates(waiting->msgId), QList<qint64>{MessageState::Sending});
    chats()->deleteMessage(waiting, topic);
    chats()->deleteMessage(sent, topic);

    const auto received = receivedMessage(4242, 10, QStringLiteral("老师的消息"));
    chats()->processReceiverMessages({received});
    ASSERT_EQ(received->msgId, freedId); // the row id was given again

    QEVMessageDataHandler::SendAcknowledgement late;
    late.clientMessageID = freedId;
    late.originateMessageID = 7777;
    late.recvTime = QEVClock::now().addSecs(60);
    late.content = "http://media/x.webp";
    late.terminateMessageIDs = {{10, 8888}};
    chats()->processSendMessageProtocol(late);
    EXPECT_EQ(received->mOriginateMessageID(), 4242);
    EXPECT_EQ(received->mContent, QStringLiteral("老师的消息"));
    const QList<QEVMessagePtr> rows = store().queryMessageWithMsgId(freedId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->mOriginateMessageID(), 4242);
    EXPECT_EQ(rows[0]->mContent, QStringLiteral("老师的消息"));
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 1);
}

TEST_F(QEVMessageDataHandlerTest, LoadMoreAsksTheCloudOnlyWhenTheStoreRunsShort) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    const QEVTopicPtr topic = openContactTopic();
    QEVManualTimeline timeline;
    connection->connected = false;
    for (int i = 0; i < 29; ++i) {
        timeline.advance(1000);
        chats()->sendMessage(textMessage(QStringLiteral("m%1").arg(i)));
    }
    chats()->loadTopics();
    const QEVTopicPtr loaded = chats()->topic();
    ASSERT_TRUE(loaded);
    auto session = std::make_shared<SessionInfo>();
    session->sessionIndex = 4;
    session->topicId = loaded->mTopicId;
    QEVSyncSessionManager::instance()->setSessions({session});

    connection->connected = true;
    int& loadMore = countPosts(QEVChatMessageLoadMoreNotify);
    chats()->fetchLoadMoreMessages(); // 10 older stored
    EXPECT_EQ(loadMore, 1);
    EXPECT_TRUE(connection->historyRequests.isEmpty());
    chats()->fetchLoadMoreMessages(); // 9 older stored: ask the cloud for more
    EXPECT_EQ(loadMore, 1);
    ASSERT_EQ(connection->historyRequests.size(), 1);
    EXPECT_EQ(connection->historyRequests[0].sessionIndex, 4);
    // From the oldest message's millisecond on, which the page gives again.
    EXPECT_EQ(connection->historyRequests[0].date, loaded->mMsgs.last()->mRecvTime.addMSecs(1));
    EXPECT_EQ(connection->historyRequests[0].length, 11);
    Q_UNUSED(topic);
}

// A teacher's chat holds her own messages and her class messages, filed from two sessions whose
// pages reached back to different times. It shows nothing older than where a session not paged
// to its start reached; a pull asks the session that reached least far back, then the other,
// and is announced once it has ten or both sessions are at their start.
TEST_F(QEVMessageDataHandlerTest, OlderMessagesComeFromEverySessionOfTheChatWithoutAGap) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    // Three class messages, then five of her own, a minute apart.
    QList<QEVMessagePtr> received;
    QStringList all;
    for (int i = 1; i <= 8; ++i) {
        timeline.advance(60'000);
        all << (i <= 3 ? QStringLiteral("班级%1").arg(i) : QStringLiteral("私信%1").arg(i));
        received << receivedMessage(i, 10, all.last());
    }
    chats()->processReceiverMessages(received);
    const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    auto own = std::make_shared<SessionInfo>();
    own->receiverIds = QList<qint64>{10};
    auto classWide = std::make_shared<SessionInfo>();
    classWide->sessionType = SessionType::Class;
    classWide->receiverIds = QList<qint64>{101};
    QEVSyncSessionManager::instance()->setSessions({own, classWide});
    for (const SessionInfoPtr& session : {own, classWide})
        ASSERT_TRUE(store().noteSessionFiledInTopic(*session, topic->mTopicId));
    ASSERT_TRUE(store().noteSessionOldestTime(*own, received[3]->mRecvTime));
    ASSERT_TRUE(store().noteSessionOldestTime(*classWide, received[0]->mRecvTime));
    const auto shown = [] {
        QStringList texts;
        for (const QEVMessagePtr& message : chats()->messageArray())
            texts << message->mContent;
        return texts;
    };
    const auto answer = [&](qsizetype request, const SessionInfoPtr& session) {
        // The session's page held nothing older: it is at its start.
        ASSERT_TRUE(store().noteSessionReachedItsStart(*session));
        connection->endHistoryRequest(request);
    };

    // The chat opens with every message it holds, and asks at once for what may be missing
    // among them.
    chats()->setTopic(topic);
    chats()->fetchRefreshMessages();
    EXPECT_EQ(shown(), all);
    ASSERT_EQ(connection->historyRequests.size(), 1);
    EXPECT_EQ(connection->historyRequests[0].sessionType, SessionType::Person);
    EXPECT_EQ(connection->historyRequests[0].date, received[3]->mRecvTime.addMSecs(1));
    // The parent pulls meanwhile: the pull waits for the same page.
    int& loadMore = countPosts(QEVChatMessageLoadMoreNotify);
    chats()->fetchLoadMoreMessages();
    EXPECT_EQ(connection->historyRequests.size(), 1);
    answer(0, own);
    ASSERT_EQ(connection->historyRequests.size(), 2);
    EXPECT_EQ(connection->historyRequests[1].sessionType, SessionType::Class);
    EXPECT_EQ(connection->historyRequests[1].date, received[0]->mRecvTime.addMSecs(1));
    EXPECT_EQ(loadMore, 0);
    answer(1, classWide);
    EXPECT_EQ(loadMore, 1);
    EXPECT_EQ(shown(), all);
    EXPECT_EQ(connection->historyRequests.size(), 2);
}


// Another program holds the store's write lock (a plain BEGIN IMMEDIATE on a connection of its
// own): what the parent sends meanwhile shows at once as sending, and goes to the server only
// once it is stored, in the order it was sent, also across a reload of the conversations.
TEST_F(QEVMessageDataHandlerTest, SentWhileTheStoreIsHeldGoesInOrderOnceTheStoreTakesIt) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    QEVTopicPtr topic = openContactTopic(); // a new conversation, stored with its first message
    const std::unique_ptr<QEVSQLiteDatabase> other = QEVSQLiteDatabase::open(store().db()->path());
    ASSERT_TRUE(other && other->execute("BEGIN IMMEDIATE"));

    const auto first = textMessage(QStringLiteral("一"));
    const auto second = textMessage(QStringLiteral("二"));
    EXPECT_TRUE(chats()->sendMessage(first));
    EXPECT_TRUE(chats()->sendMessage(second));
    EXPECT_EQ(chats()->messageArray(), (QList<QEVMessagePtr>{first, second}));
    EXPECT_EQ(second->mReceivers.value(0).msgState, MessageState::Sending);
    EXPECT_EQ(topic->mTopicId, -1);
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_TRUE(connection->sent.isEmpty());
    EXPECT_EQ(chats()->heldCount(), 2);

    ASSERT_TRUE(other->execute("ROLLBACK"));
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(connection->sent.size(), 2);
    EXPECT_EQ(connection->sent[0].message, first);
    EXPECT_EQ(connection->sent[1].message, second);
    ASSERT_GT(topic->mTopicId, 0);
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 2);
    EXPECT_EQ(storedStates(second->msgId), QList<qint64>{MessageState::Sending});

    // Held in a stored conversation that is read again meanwhile: the one read again shows it,
    // and it is stored there.
    ASSERT_TRUE(other->execute("BEGIN IMMEDIATE"));
    const auto third = textMessage(QStringLiteral("三"));
    EXPECT_TRUE(chats()->sendMessage(third));
    chats()->loadTopics();
    topic = chats()->topic();
    ASSERT_TRUE(topic);
    EXPECT_TRUE(topic->mMsgs.contains(third));
    ASSERT_TRUE(other->execute("ROLLBACK"));
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(connection->sent.size(), 3);
    EXPECT_EQ(third->mTopicId, topic->mTopicId);
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 3);
    EXPECT_EQ(chats()->heldCount(), 0);
}

// Held longer than the delivery watchdog: the message shows as failed, is stored once the store
// takes it, and goes to the server only when sent again, once, whether it was stored by then or
// still held. A quick reply's mark waits for the store the same way.
TEST_F(QEVMessageDataHandlerTest, HeldPastTheWatchdogShowsFailedAndGoesOnceWhenSentAgain) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    QEVManualTimeline timeline;
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("请回复"))});
    const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats()->setTopic(topic);
    const QEVMessagePtr question = topic->mMsgs.value(0);
    ASSERT_TRUE(question);
    const std::unique_ptr<QEVSQLiteDatabase> other = QEVSQLiteDatabase::open(store().db()->path());
    ASSERT_TRUE(other && other->execute("BEGIN IMMEDIATE"));

    const auto stillHeld = textMessage(QStringLiteral("仍在等待"));
    const auto storedLate = textMessage(QStringLiteral("过后保存"));
    chats()->sendMessage(stillHeld);
    chats()->sendMessage(storedLate);
    chats()->quickReply(question, QStringLiteral("收到"));
    EXPECT_EQ(connection->quickReplies.size(), 1);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(stillHeld->mReceivers.value(0).msgState, MessageState::TimedOut);
    EXPECT_EQ(storedLate->mReceivers.value(0).msgState, MessageState::TimedOut);
    EXPECT_TRUE(connection->sent.isEmpty());

    // Sent again while the store is still held: it waits as sending again.
    EXPECT_TRUE(chats()->reSendMessage(stillHeld));
    EXPECT_EQ(stillHeld->mReceivers.value(0).msgState, MessageState::Sending);
    ASSERT_TRUE(other->execute("ROLLBACK"));
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].message, stillHeld);
    // The other is kept as failed, not sent; sent again, it goes once.
    EXPECT_EQ(storedStates(storedLate->msgId), QList<qint64>{MessageState::TimedOut});
    EXPECT_EQ(store().queryMessageWithMsgId(question->msgId).value(0)->reply,
              MessageReplyState::Replied);
    EXPECT_TRUE(chats()->reSendMessage(storedLate));
    ASSERT_EQ(connection->sent.size(), 2);
    EXPECT_EQ(connection->sent[1].message, storedLate);
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 3);
}

TEST_F(QEVMessageDataHandlerTest, DeletingOneUnacknowledgedMessageLeavesItsTwins) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    connection->connected = false;
    const QEVTopicPtr topic = openContactTopic();
    const auto first = textMessage(QStringLiteral("一"));
    const auto second = textMessage(QStringLiteral("二"));
    chats()->sendMessage(first);
    chats()->sendMessage(second);
    ASSERT_TRUE(first->isEqual(*second)); // both server id 0

    chats()->deleteMessage(first, topic);
    ASSERT_EQ(topic->mMsgs.size(), 1);
    EXPECT_EQ(topic->mMsgs[0], second);
    // Never accepted: nothing the server could delete.
    EXPECT_TRUE(connection->deletedMessages.isEmpty());
    EXPECT_EQ(store().queryMessageWithTopicId(topic->mTopicId).size(), 1);

    auto note = textMessage(QString());
    note->mType = MessageContentType::LocalNote;
    chats()->addMessage(note, topic, false);
    chats()->setMessageArray(topic->mMsgs);
    chats()->deleteNoteMessages();
    EXPECT_EQ(topic->mMsgs, QList<QEVMessagePtr>{second});
    EXPECT_EQ(chats()->messageArray(), QList<QEVMessagePtr>{second});

    // A quick reply without a connection is not sent, so the message is not answered.
    chats()->quickReply(second, QStringLiteral("收到"));
    EXPECT_EQ(second->reply, MessageReplyState::None);
    connection->connected = true;
    chats()->quickReply(second, QStringLiteral("收到"));
    EXPECT_EQ(second->reply, MessageReplyState::Replied);
    EXPECT_EQ(connection->quickReplies, (QList<QEVMessagePtr>{second, second}));
}

TEST_F(QEVMessageDataHandlerTest, MessagesForTheOpenChatAreReadAtOnce) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    bool chatOnScreen = false;
    chats()->setChatScreenOpenProbe([&chatOnScreen] { return chatOnScreen; });
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("一"))});
    const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
    chats()->setTopic(topic);
    chats()->processReceiverMessages({receivedMessage(2, 10, QStringLiteral("二"))});
    EXPECT_EQ(topic->unReadMsg(), 2); // open, but no chat screen on screen

    chatOnScreen = true;
    int& refreshes = countPosts(QEVChatMessageRefreshNotify);
    chats()->processReceiverMessages({receivedMessage(3, 10, QStringLiteral("三"))});
    EXPECT_EQ(topic->unReadMsg(), 0);
    EXPECT_EQ(chats()->unReadMessageCount(), 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(chats()->messageArray().size(), 3);
    EXPECT_EQ(chats()->messageArray().last()->mOriginateMessageID(), 3);
}
