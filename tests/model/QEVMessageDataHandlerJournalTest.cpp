// What the parent sends or marks while another program holds the store: kept in the account's
// journal, so a sign-out, the client's end or a crash loses nothing, and each goes to the store
// and the server once.
#include "model/handler/QEVMessageDataHandler.h"
#include "entity/QEVChatTypes.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/Utils.h"
#include "model/ChatHandlerFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreJournal.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTest>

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

namespace {

//! The journal of the signed-in account, as a file.
QByteArray journalBytes(qint64 account) {
    QFile file(QEVStoreJournal::pathFor(account));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The server accepted a text while another program held the store, and the client was killed
// before the store took the acceptance: after the restart the text is never written again (the
// journal says it was accepted, however its send comes first in it), and its row takes the
// acceptance once the store is free.
TEST_F(MessageJournalTest, AnAcceptanceInTheJournalIsNeverFollowedByASendAgain) {
    for (const bool heldFirst : {true, false}) {
        SCOPED_TRACE(heldFirst);
        QEVManualTimeline timeline;
        openContactTopic();
        connection->sent.clear();
        if (heldFirst) {
            ASSERT_NO_FATAL_FAILURE(lockStore());
            ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("锁住时发的"))));
            ASSERT_NO_FATAL_FAILURE(unlockStore());
            timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        } else {
            ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("直接发的"))));
        }
        ASSERT_EQ(connection->sent.size(), 1);
        const QEVMessagePtr sent = connection->sent[0].message;
        ASSERT_NO_FATAL_FAILURE(lockStore());
        chats()->processSendMessageProtocol(acceptance(sent, 900 + int(heldFirst)));
        connection->sent.clear();

        restart();
        ASSERT_NO_FATAL_FAILURE(unlockStore());
        chats()->connectionSignedIn();
        timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        EXPECT_TRUE(connection->sent.isEmpty());
        const QEVMessagePtr row = store().queryMessageWithMsgId(sent->msgId).value(0);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->mOriginateMessageID(), 900 + int(heldFirst));
        EXPECT_EQ(chats()->heldCount(), 0);
        EXPECT_TRUE(journalBytes(m_userId).isEmpty());
    }
}

// Held through a lock while the link drops, a text the store takes while the connection comes
// back goes before one she types meanwhile; the same for a text from the journal after a
// restart and one typed while the connection signs in.
TEST_F(MessageJournalTest, TextsGoInTheOrderSheTypedThemWhateverCameBackFirst) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted);
        QEVManualTimeline timeline;
        openContactTopic();
        connection->sent.clear();
        ASSERT_NO_FATAL_FAILURE(lockStore());
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("AAA 先"))));
        if (restarted) {
            restart();
        } else {
            // The link dropped; the connection is being made again.
            connection->connected = false;
            connection->reconnecting = true;
        }
        ASSERT_NO_FATAL_FAILURE(unlockStore());
        timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        openContactTopic();
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("BBB 后"))));
        connection->connected = true;
        connection->reconnecting = false;
        chats()->connectionSignedIn();
        EXPECT_EQ(sentTexts(), (QStringList{"AAA 先", "BBB 后"}));
        for (const auto& sent : std::as_const(connection->sent))
            chats()->processSendMessageProtocol(acceptance(sent.message, 1000 + sent.message->msgId));
    }
}

// A store set aside and made anew numbers its conversations again: a text from the journal is
// filed with the teacher it was for, not with whoever has its old conversation id now, and goes
// under the client id it first went out under (or, accepted before, not at all).
TEST_F(MessageJournalTest, AStoreMadeAnewFilesJournalTextsByWhomTheyAreForAndKeepsTheirIds) {
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        QEVManualTimeline timeline;
        QEVMessageDataHandler::resetForTesting();
        const qint64 account = m_userId * 1000 + (accepted ? 2 : 1);
        QEVSetting::sharedSetting()->setUserId(account);
        ASSERT_TRUE(store().setUserDBWithUserId(account));
        storeContact(10, QStringLiteral("王老师"));
        storeContact(11, QStringLiteral("李老师"));
        reloadContacts();
        connection->sent.clear();
        // Conversations with 10, then 11.
        openContactTopic();
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("给王老师"))));
        auto toLi = std::make_shared<QEVTopic>(11, TopicReceiverType::Contact);
        toLi->mTopicTilte = QStringLiteral("李老师");
        chats()->setTopic(toLi);
        ASSERT_NO_FATAL_FAILURE(lockStore());
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("给李老师"))));
        ASSERT_NO_FATAL_FAILURE(unlockStore());
        timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        ASSERT_EQ(connection->sent.size(), 2);
        const QEVMessagePtr first = connection->sent[1].message;
        const qint64 firstClientId = first->clientMessageId();
        ASSERT_NE(toLi->mTopicId, -1);
        if (accepted) {
            ASSERT_NO_FATAL_FAILURE(lockStore());
            chats()->processSendMessageProtocol(acceptance(first, 950));
            ASSERT_NO_FATAL_FAILURE(unlockStore());
        }
        connection->sent.clear();

        // Killed; the store is set aside and made anew, where 11's conversation comes first and
        // 10's takes the id 11's had.
        QEVMessageDataHandler::resetForTesting();
        const QString path = store().db()->path();
        store().releaseUserDB();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(store().setUserDBWithUserId(account));
        storeContact(10, QStringLiteral("王老师"));
        storeContact(11, QStringLiteral("李老师"));
        reloadContacts();
        connection->connected = false;
        chats()->processReceiverMessages({receivedMessage(5001, 11, QStringLiteral("李老师来信"))});
        chats()->processReceiverMessages({receivedMessage(5002, 10, QStringLiteral("王老师来信"))});
        const QEVTopicPtr li = chats()->getTopicWithContactId(11, TopicReceiverType::Contact);
        const QEVTopicPtr wang = chats()->getTopicWithContactId(10, TopicReceiverType::Contact);
        ASSERT_TRUE(li && wang);
        ASSERT_EQ(wang->mTopicId, toLi->mTopicId);

        restart();
        connection->connected = true;
        chats()->connectionSignedIn();
        timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        QStringList withLi;
        for (const QEVMessagePtr& row : store().queryMessageWithTopicId(li->mTopicId))
            withLi << row->mContent;
        QStringList withWang;
        for (const QEVMessagePtr& row : store().queryMessageWithTopicId(wang->mTopicId))
            withWang << row->mContent;
        withLi.sort();
        EXPECT_EQ(withLi, (QStringList{"李老师来信", "给李老师"}));
        EXPECT_EQ(withWang, QStringList{QStringLiteral("王老师来信")});
        if (accepted) {
            EXPECT_TRUE(connection->sent.isEmpty());
            EXPECT_EQ(store().queryMessageWithOriginateId(950).size(), 1);
        } else {
            ASSERT_EQ(connection->sent.size(), 1);
            EXPECT_EQ(connection->sent[0].message->clientMessageId(), firstClientId);
            EXPECT_EQ(connection->sent[0].message->mTopicId, li->mTopicId);
        }
    }
}

// What cannot be read back from the journal costs only itself: a byte flipped inside the
// second of three held texts, or a receiver count far beyond its entry (read, it would ask for
// gigabytes). The others go, once, in order, and she is told once.
TEST_F(MessageJournalTest, AnEntryThatCannotBeReadBackCostsOnlyItselfAndSheIsTold) {
    enum class Damage { FlippedByte, HugeCount };
    qint64 account = m_userId * 100;
    for (const Damage damage : {Damage::FlippedByte, Damage::HugeCount}) {
        SCOPED_TRACE(int(damage));
        QEVManualTimeline timeline;
        QEVMessageDataHandler::resetForTesting();
        QEVSetting::sharedSetting()->setUserId(++account);
        ASSERT_TRUE(store().setUserDBWithUserId(account));
        storeContact(10, QStringLiteral("王老师"));
        reloadContacts();
        connection->sent.clear();
        openContactTopic();
        ASSERT_NO_FATAL_FAILURE(lockStore());
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("一"))));
        const qint64 second = journalBytes(account).size();
        if (damage == Damage::FlippedByte) {
            ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("二"))));
        } else {
            // An entry of this build's layout whose receiver list claims 0xffffffff ids.
            QByteArray body;
            QDataStream out(&body, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << quint8(1) << account << quint64(1) << QStringLiteral("二") << QEVClock::now()
                << qint32(0) << quint64(2) << qint8(0) << QByteArray() << QDateTime()
                << quint32(0xffffffff);
            ASSERT_TRUE(QEVStoreJournal(QEVStoreJournal::pathFor(account))
                            .append({QEVStoreJournal::newKey(), 1, body}));
        }
        ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("三"))));
        if (damage == Damage::FlippedByte) {
            QFile file(QEVStoreJournal::pathFor(account));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(second + 40));
            char c = 0;
            ASSERT_TRUE(file.getChar(&c));
            ASSERT_TRUE(file.seek(second + 40));
            ASSERT_TRUE(file.putChar(char(c ^ 0x10)));
        }

        QEVMessageDataHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QStringList told;
        QObject context;
        QObject::connect(chats(), &QEVMessageDataHandler::sendProblem, &context,
                         [&](const QString& text) { told << text; });
        reloadContacts();
        chats()->loadTopics();
        ASSERT_NO_FATAL_FAILURE(unlockStore());
        chats()->connectionSignedIn();
        timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(sentTexts(), (QStringList{"一", "三"}));
        EXPECT_EQ(storedTexts(), (QStringList{"一", "三"}));
        EXPECT_EQ(told, QStringList{QString::fromUtf8(QEVMessageDataHandler::kUnreadableText)});
    }
}

// The store cannot say what it took from the journal when the journal is taken up (its read
// fails): a text stored and sent before the kill is not taken for one never stored. It is asked
// about again until the store answers, then goes once; what she sent meanwhile follows it
// instead of waiting behind it for good.
TEST_F(MessageJournalTest, AStoreThatCannotBeReadIsAskedAgainNotTakenForEmpty) {
    QEVManualTimeline timeline;
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("杀掉前已存"))));
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(sentTexts(), QStringList{QStringLiteral("杀掉前已存")});
    connection->sent.clear();

    // What the store kept of the journal cannot be read (another program took the table away
    // for a while).
    m_other = QEVSQLiteDatabase::open(store().db()->path());
    ASSERT_TRUE(m_other && m_other->execute("alter table message_journal_key_table rename to "
                                            "kept_aside"));
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopics();
    chats()->connectionSignedIn();
    openContactTopic();
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("之后发的"))));
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    // On its way when the client ended, it goes at the sign-in; the later text waits.
    EXPECT_EQ(sentTexts(), QStringList{QStringLiteral("杀掉前已存")});

    ASSERT_TRUE(m_other->execute("alter table kept_aside rename to message_journal_key_table"));
    m_other.reset();
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(sentTexts(), (QStringList{"杀掉前已存", "之后发的"}));
    EXPECT_EQ(storedTexts(), (QStringList{"杀掉前已存", "之后发的"}));
    EXPECT_EQ(chats()->heldCount(), 0);
}

// A text from the journal that she sends again by hand before the connection has signed in is
// written once, not once for her tap and once for the sign-in.
TEST_F(MessageJournalTest, ATextSentAgainBeforeTheSignInGoesOnce) {
    QEVManualTimeline timeline;
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("再点一次"))));
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(connection->sent.size(), 1);
    const qint64 localId = connection->sent[0].message->msgId;
    connection->sent.clear();

    restart();
    openContactTopic();
    chats()->fetchRefreshMessages();
    const QEVMessagePtr shown = chats()->getMessageWithMessageId(localId);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(chats()->reSendMessage(shown));
    chats()->connectionSignedIn();
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].message->msgId, localId);
}

// Red means failed and she must act. A text stored and on its way when the client ended shows
// as going after the restart, goes once at the sign-in under its id, and shows delivered once
// accepted; one that had failed stays red and is not sent by itself.
TEST_F(MessageJournalTest, ATextOnItsWayWhenTheClientEndedGoesOnceAndIsNeverRed) {
    QEVManualTimeline timeline;
    openContactTopic();
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("早已失败"))));
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    ASSERT_TRUE(chats()->sendMessage(textMessage(QStringLiteral("路上"))));
    const qint64 failedId = connection->sent[0].message->msgId;
    const qint64 onItsWay = connection->sent[1].message->msgId;
    connection->sent.clear();

    connection->connected = false;
    restart();
    openContactTopic();
    chats()->fetchRefreshMessages();
    const auto stateShown = [](qint64 msgId) {
        const QEVMessagePtr shown = chats()->getMessageWithMessageId(msgId);
        return shown ? shown->mReceivers.value(0).msgState : -1;
    };
    EXPECT_EQ(stateShown(onItsWay), MessageState::Sending);
    EXPECT_EQ(stateShown(failedId), MessageState::TimedOut);
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    EXPECT_EQ(stateShown(onItsWay), MessageState::Sending) << "waiting for the service is no failure";

    connection->connected = true;
    chats()->connectionSignedIn();
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].message->msgId, onItsWay);
    chats()->processSendMessageProtocol(acceptance(connection->sent[0].message, 990));
    EXPECT_EQ(stateShown(onItsWay), MessageState::Accepted);
    restart();
    openContactTopic();
    chats()->fetchRefreshMessages();
    chats()->connectionSignedIn();
    EXPECT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(stateShown(onItsWay), MessageState::Accepted);
}

// A held voice goes with its recording's bytes, also when its file is gone by then (a new
// version cleared the cache), and the file is put back for the bubble; a voice whose recording
// cannot be read at all is not sent, and she is told.
TEST_F(MessageJournalTest, AVoiceGoesWithItsBytesAndOneWithoutIsNotSentButSaid) {
    QEVManualTimeline timeline;
    const QString file = Utils::cachePathForMedia(QStringLiteral("held.amr"));
    const QByteArray recording("#!AMR\n recorded bytes");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(recording);
    }
    const auto voice = [](const QString& name) {
        auto message = textMessage(name);
        message->mType = MessageContentType::Voice;
        message->length = 4;
        return message;
    };
    QStringList told;
    QObject context;
    QObject::connect(chats(), &QEVMessageDataHandler::sendProblem, &context,
                     [&](const QString& text) { told << text; });
    openContactTopic();
    ASSERT_NO_FATAL_FAILURE(lockStore());
    ASSERT_TRUE(chats()->sendMessage(voice(QStringLiteral("held.amr"))));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(chats()->sendMessage(voice(QStringLiteral("gone.amr"))));
    EXPECT_EQ(told, QStringList{QString::fromUtf8(QEVMessageDataHandler::kMediaUnreadableText)});

    restart();
    ASSERT_NO_FATAL_FAILURE(unlockStore());
    chats()->connectionSignedIn();
    timeline.advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent[0].message->voiceData, recording);
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), recording);
}
