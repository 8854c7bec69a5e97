// What the parent sends or marks while another program holds the store: kept in the account's
// journal, so a sign-out, the client's end or a crash loses nothing, and each goes to the store
// and the server once.
#include "model/handler/QEVMessageDataHandler.h"
#include "entity/QEVChatTypes.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "model/ChatHandlerFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace falen::test;

namespace {

QEVMessageDataHandler::SendAcknowledgement acceptance(const QEVMessagePtr& sent, qint64 serverId) {
    QEVMessageDataHandler::SendAcknowledgement ack;
    ack.clientMessageID = sent->msgId;
    ack.originateMessageID = serverId;
    ack.recvTime = QEVClock::now();
    ack.terminateMessageIDs = {{10, 8000 + serverId}};
    return ack;
}

class MessageJournalTest : public CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        storeContact(10, QStringLiteral("王老师"));
        reloadContacts();
    }
    QEVTopicPtr openContactTopic() {
        QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
        if (!topic) {
            topic = std::make_shared<QEVTopic>(10, TopicReceiverType::Contact);
            topic->mTopicTilte = QStringLiteral("王老师");
            topic->mLatestRecTime = QEVClock::now();
        }
        chats()->setTopic(topic);
        return topic;
    }
    //! Another program takes the store's write lock, as a plain sqlite3 with BEGIN IMMEDIATE.
    void lockStore() {
        m_other = QEVSQLiteDatabase::open(store().db()->path());
        ASSERT_TRUE(m_other && m_other->execute("BEGIN IMMEDIATE"));
    }
    void unlockStore() {
        ASSERT_TRUE(m_other && m_other->execute("ROLLBACK"));
        m_other.reset();
    }
    //! The client ends (or is killed) and starts again on the same documents: a new handler over
    //! the account's store, signed in by the connection.
    void restart() {
        QEVMessageDataHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        chats();
        reloadContacts();
        chats()->loadTopics();
    }
    QStringList storedTexts() {
        QStringList texts;
        const QEVTopicPtr topic = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
        if (!topic)
            return texts;
        for (const QEVMessagePtr& row : store().queryMessageWithTopicId(topic->mTopicId))
            texts << row->mContent;
        return texts;
    }
    QStringList sentTexts() const {
        QStringList texts;
        for (const auto& sent : connection->sent)
            texts << sent.content;
        return texts;
    }
    std::unique_ptr<QEVSQLiteDatabase> m_other;
};

} // namespace

// Texts and a quick reply's mark held while another program holds the store survive the
// sign-out; at the account's next sign-in they are stored and sent once, in order, and a
// later sign-in or start sends nothing again.
TEST_F(MessageJournalTest, WhatWasHeldAtSignOutGoesOnceAtTheNextSignIn) {
    QEVManualTimeline timeline;
    auto question = textMessage(QStringLiteral("请回复"));
    question->mSenderId = 10;
    question->setMOriginateMessageID(500);
    ASSERT_TRUE(chats()->processReceiverMessage(question));
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    for (const char* text : {"一", "二", "三"})
        ASSERT_TRUE(chats()->sendMessage(textMessage(QString::fromUtf8(text))));
    chats()->quickReply(question, QStringLiteral("收到"));
    ASSERT_EQ(chats()->heldCount(), 4);
    EXPECT_EQ(chats()->unsavedCount(), 0);
    EXPECT_TRUE(connection->sent.isEmpty());

    // 退出登录: the account's store closes, the lock stays.
    chats()->logout();
    store().releaseUserDB();
    const qint64 account = m_userId;
    QEVSetting::sharedSetting()->setUserId(0);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(chats()->heldCount(), 0);

    // Signed in again while the lock still holds: shown again, still held.
    QEVSetting::sharedSetting()->setUserId(account);
    ASSERT_TRUE(store().setUserDBWithUserId(account));
    // The list is read before the connection is up.
    connection->connected = false;
    chats()->loadTopics();
    connection->connected = true;
    chats()->connectionSignedIn();
    EXPECT_EQ(chats()->heldCount(), 4);
    const QEVTopicPtr topic = openContactTopic();
    ASSERT_EQ(topic->mMsgs.size(), 4);
    EXPECT_EQ(topic->mMsgs.constLast()->reply, MessageReplyState::Replied);
    // Signed in, they show as going, not as failed.
    for (const QEVMessagePtr& shown : std::as_const(topic->mMsgs)) {
        if (shown->mSenderId == account) {
            EXPECT_EQ(shown->mReceivers.value(0).msgState, MessageState::Sending)
                << qPrintable(shown->mContent);
        }
    }
    EXPECT_TRUE(connection->sent.isEmpty());

    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(sentTexts(), (QStringList{"一", "二", "三"}));
    EXPECT_EQ(storedTexts(), (QStringList{"请回复", "一", "二", "三"}));
    EXPECT_EQ(store().queryMessageWithMsgId(question->msgId).value(0)->reply,
              MessageReplyState::Replied);
    EXPECT_EQ(chats()->heldCount(), 0);

    for (qsizetype i = 0; i < connection->sent.size(); ++i)
        chats()->processSendMessageProtocol(acceptance(connection->sent[i].message, 600 + i));
    chats()->connectionSignedIn();
    restart();
    chats()->connectionSignedIn();
    EXPECT_EQ(connection->sent.size(), 3);
    EXPECT_EQ(storedTexts().size(), 4);
    EXPECT_FALSE(QFile::exists(QEVStoreJournal::pathFor(account)));
}

// The client killed at any point of a held text's way (held; stored and sent; accepted): the
// next start stores it once and sends it until the server has it, under its first local id so
// the server knows a repeat.
TEST_F(MessageJournalTest, AKillAtAnyPointStoresAndSendsOnce) {
    enum class KilledWhen { Held, Sent, Accepted };
    struct Case {
        KilledWhen when;
        qsizetype sendsAfterRestart;
    };
    const Case cases[] = {{KilledWhen::Held, 1}, {KilledWhen::Sent, 1}, {KilledWhen::Accepted, 0}};
    qint64 nextAccount = m_userId * 10;
    QEVManualTimeline timeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.when));
        // A fresh account for each case.
        QEVMessageDataHandler::resetForTesting();
        QEVSetting::sharedSetting()->setUserId(++nextAccount);
        ASSERT_TRUE(store().setUserDBWithUserId(nextAccount));
        storeContact(10, QStringLiteral("王老师"));
        reloadContacts();
        connection->sent.clear();
        chats()->connectionSignedIn();
        openContactTopic();
        ASSERT_NO_FATAL_FAILURE(lockStore());
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("杀掉之前"))));
        qint64 localId = 0;
        if (c.when != KilledWhen::Held) {
            ASSERT_NO_FATAL_FAILURE(unlockStore());
            timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
            ASSERT_EQ(connection->sent.size(), 1);
            localId = connection->sent[0].message->msgId;
            if (c.when == KilledWhen::Accepted)
                chats()->processSendMessageProtocol(acceptance(connection->sent[0].message, 700));
        }
        connection->sent.clear();

        restart();
        if (c.when == KilledWhen::Held) {
            ASSERT_NO_FATAL_FAILURE(unlockStore());
        }
        chats()->connectionSignedIn();
        EXPECT_EQ(connection->sent.size(), c.sendsAfterRestart);
        EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("杀掉之前")});
        if (localId != 0 && !connection->sent.isEmpty()) {
            EXPECT_EQ(connection->sent[0].message->msgId, localId);
        }
        // Started once more: nothing goes twice.
        const QEVMessagePtr resent = connection->sent.value(0).message;
        connection->sent.clear();
        if (resent)
            chats()->processSendMessageProtocol(acceptance(resent, 701));
        restart();
        chats()->connectionSignedIn();
        EXPECT_TRUE(connection->sent.isEmpty());
        EXPECT_EQ(storedTexts().size(), 1);
    }
}

// The server accepts a text while another program holds the store: it shows delivered at once
// and never turns red, neither when its watchdog runs out nor after a restart under the same
// lock; the stored row catches up once the store is free.
TEST_F(MessageJournalTest, AnAcceptanceUnderALockShowsAtOnceAndIsStoredLater) {
    QEVManualTimeline timeline;
    openContactTopic();
    const auto sent = textMessage(QStringLiteral("送达了吗"));
    ASSERT_TRUE(chats()->sendMessage(sent));
    ASSERT_GT(sent->msgId, 0);
    ASSERT_NO_FATAL_FAILURE(lockStore());
    chats()->processSendMessageProtocol(acceptance(sent, 900));
    EXPECT_EQ(sent->mOriginateMessageID(), 900);
    EXPECT_EQ(sent->mReceivers.value(0).msgState, MessageState::Accepted);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(sent->mReceivers.value(0).msgState, MessageState::Accepted);
    EXPECT_EQ(store().queryMessageWithMsgId(sent->msgId).value(0)->mOriginateMessageID(), 0);

    restart();
    openContactTopic();
    chats()->fetchRefreshMessages();
    QEVMessagePtr shown = chats()->getMessageWithMessageId(sent->msgId);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->mOriginateMessageID(), 900);
    EXPECT_EQ(shown->mReceivers.value(0).msgState, MessageState::Accepted);

    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    const QEVMessagePtr row = store().queryMessageWithMsgId(sent->msgId).value(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->mOriginateMessageID(), 900);
    EXPECT_EQ(store().queryMessageStateWithMsgId(sent->msgId).value(0).msgState,
              MessageState::Accepted);
    EXPECT_EQ(chats()->heldCount(), 0);
}

// Sent again after a restart, a message is the same request as the first: the same receivers,
// message type and, for a picture, the same bytes, though none of them is in its row.
TEST_F(MessageJournalTest, ASendAgainAfterARestartIsTheSameRequest) {
    QEVManualTimeline timeline;
    openContactTopic();
    const auto text = textMessage(QStringLiteral("再发一次"));
    auto picture = textMessage(QStringLiteral("photo.jpg"));
    picture->mType = MessageContentType::Picture;
    picture->webPData = QByteArray("RIFF....WEBPVP8 picture bytes");
    ASSERT_TRUE(chats()->sendMessage(text));
    ASSERT_TRUE(chats()->sendMessage(picture));
    const QList<falen::test::FakeChatConnection::Sent> first = connection->sent;
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);

    restart();
    openContactTopic();
    chats()->fetchRefreshMessages();
    connection->sent.clear();
    for (const auto& was : first) {
        const QEVMessagePtr shown = chats()->getMessageWithMessageId(was.message->msgId);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(chats()->reSendMessage(shown));
        const auto& again = connection->sent.constLast();
        EXPECT_EQ(again.receiverIds, was.receiverIds);
        EXPECT_EQ(again.receiverType, was.receiverType);
        EXPECT_EQ(again.content, was.content);
        EXPECT_EQ(again.message->msgtype, 2u);
        EXPECT_EQ(again.message->webPData, was.message->webPData);
    }
    // Accepted, the request is not kept any longer.
    chats()->processSendMessageProtocol(acceptance(connection->sent.constLast().message, 901));
    EXPECT_FALSE(store().queryMessageSendWithMsgId(picture->msgId));
}

// Where even the journal cannot be written (a full disk), a held text stays in memory as
// before and is counted as kept nowhere, which the parent is told, until the store takes it.
TEST_F(MessageJournalTest, WhatNotEvenTheJournalTakesIsCountedUntilTheStoreHasIt) {
    QEVManualTimeline timeline;
    ASSERT_TRUE(QDir().mkpath(QEVStoreJournal::pathFor(m_userId)));
    QList<qsizetype> told;
    QObject context;
    QObject::connect(chats(), &QEVMessageDataHandler::unsavedChanged, &context,
                     [&](qsizetype count) { told << count; });
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("无处保存"))));
    EXPECT_EQ(chats()->unsavedCount(), 1);
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(chats()->unsavedCount(), 0);
    EXPECT_EQ(told, (QList<qsizetype>{1, 0}));
}

// A text to someone she never wrote to before, held with its new conversation, lists that
// conversation again after a restart (not only once the store takes it, or she would think it
// lost); her second text joins the same conversation, and the store then keeps one conversation
// with both.
TEST_F(MessageJournalTest, ANewConversationHeldIsListedAfterARestartAndStoredOnce) {
    QEVManualTimeline timeline;
    storeContact(11, QStringLiteral("李老师"));
    reloadContacts();
    const auto listed = [] {
        QList<QEVTopicPtr> found;
        for (const QEVTopicPtr& topic : chats()->loadedTopics()) {
            if (topic->mReceiverId == 11)
                found << topic;
        }
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(lockStore());
    auto topic = std::make_shared<QEVTopic>(11, TopicReceiverType::Contact);
    topic->mTopicTilte = QStringLiteral("李老师");
    chats()->setTopic(topic);
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("第一次"))));
    // Back in the list and into the chat again: the conversation listed for it.
    EXPECT_EQ(listed(), QList<QEVTopicPtr>{topic});
    chats()->setTopic(chats()->getTopicWithContactId(11, TopicReceiverType::Contact));
    ASSERT_EQ(chats()->topic(), topic);
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("第二次"))));
    ASSERT_EQ(chats()->heldCount(), 2);

    restart();
    chats()->connectionSignedIn();
    const QList<QEVTopicPtr> shown = listed();
    ASSERT_EQ(shown.size(), 1);
    QStringList inChat;
    for (const QEVMessagePtr& message : std::as_const(shown[0]->mMsgs))
        inChat << message->mContent;
    inChat.sort();
    EXPECT_EQ(inChat, (QStringList{"第一次", "第二次"}));
    EXPECT_EQ(chats()->getTopicWithContactId(11, TopicReceiverType::Contact), shown[0]);
    EXPECT_TRUE(connection->sent.isEmpty());

    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(sentTexts(), (QStringList{"第一次", "第二次"}));
    EXPECT_EQ(store().queryTopicWithReceiverId(11, TopicReceiverType::Contact).size(), 1);
    EXPECT_EQ(listed().size(), 1);
    EXPECT_EQ(store().queryMessageWithTopicId(shown[0]->mTopicId).size(), 2);
}

// Killed with one text stored and sent but not accepted and a later one still held: after the
// restart both go in the order she sent them, also when the store is free again by the time the
// connection signs in.
TEST_F(MessageJournalTest, StoredAndHeldTextsGoInOrderAfterAKill) {
    QEVManualTimeline timeline;
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("先"))));
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(sentTexts(), QStringList{QStringLiteral("先")});
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("后"))));
    connection->sent.clear();

    restart();
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    chats()->connectionSignedIn();
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(sentTexts(), (QStringList{"先", "后"}));
    EXPECT_EQ(storedTexts(), (QStringList{"先", "后"}));
}

// The store takes a held text back while the connection is down: it waits for the connection
// instead of being dropped by it, and goes before what she sends once it is back.
TEST_F(MessageJournalTest, AHeldTextStoredWhileDisconnectedGoesFirstOnceSignedIn) {
    QEVManualTimeline timeline;
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("断线时"))));
    connection->connected = false;
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(storedTexts(), QStringList{QStringLiteral("断线时")});
    EXPECT_TRUE(connection->sent.isEmpty());

    connection->connected = true;
    chats()->connectionSignedIn();
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("连上后"))));
    EXPECT_EQ(sentTexts(), (QStringList{"断线时", "连上后"}));
}
