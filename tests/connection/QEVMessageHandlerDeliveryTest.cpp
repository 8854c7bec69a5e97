// What the connection keeps safe when it receives: every received message and board notice is
// acknowledged once it is stored (and only then), pulling ends, and each message lands in its
// own sender's conversation. The client runs against a stand-in server that, like the service,
// hands out again whatever was not acknowledged.
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingConnectionAccount.h"

#include "connection/QEVSignInChain.h"
#include "connection/StandInServer.h"
#include "devserver/commands/DevWire.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVTipsModel.h"
#include "network/QEVNetworkMonitor.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/DiskSyncRecorder.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"
#include "support/OutsideStoreLock.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using falen::devserver::DevMessageRecord;
using falen::test::DiskSyncRecorder;
using falen::test::StandInServer;
namespace DevWire = falen::devserver::DevWire;

namespace {

constexpr qint64 kTeacher = 2001;
constexpr qint64 kParent = 3002;
constexpr qint64 kStranger = 9999;

DevMessageRecord textFrom(qint64 sender, qint64 id)
{
    DevMessageRecord record;
    record.messageId = id;
    record.senderId = sender;
    record.timeMs = 1700000000000LL + id;
    record.content = QStringLiteral("消息%1").arg(id).toUtf8();
    return record;
}

//! A push of records as the service sends it to the signed-in parent.
QEVMessagePacket pushOf(const QList<DevMessageRecord>& records)
{
    QEVMessagePacket packet = StandInServer::reply(0x2103);
    packet.appendLong(3001);
    DevWire::appendMessageRecords(packet, records);
    return packet;
}

// A chat push (0x2103) of one message.
QEVMessagePacket pushOf(const DevMessageRecord& record)
{
    return pushOf(QList<DevMessageRecord>{record});
}

//! A text of megabytes: the store's own thread writes it when it comes alone.
DevMessageRecord hugeTextFrom(qint64 sender, qint64 id)
{
    DevMessageRecord record = textFrom(sender, id);
    record.content = QString(QEVConnectionTransport::kLargeFrameBytes / 2, QChar(0x5B57)).toUtf8();
    return record;
}

//! A text whose first bytes are the recorder's marker of its id, about `characters` long.
DevMessageRecord markedTextFrom(qint64 sender, qint64 id, int characters)
{
    DevMessageRecord record = textFrom(sender, id);
    record.content = DiskSyncRecorder::marker(id) + QString(characters, QChar(0x5B57)).toUtf8();
    return record;
}

//! What a plain sqlite3 shell prints for one statement on a store file: a process of its own with
//! locks of its own, as a backup tool or a curious parent would run it while the client runs.
QString shellQuery(const QString& path, const QString& sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    if (!shell.waitForFinished(10000) || shell.exitStatus() != QProcess::NormalExit
        || shell.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 (from scripts/setup) did not answer: "
                      << shell.errorString().toStdString() << " "
                      << shell.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

QEVMessageDataHandler* chats()
{
    return QEVMessageDataHandler::handler();
}

//! The signed-in account, counting how often the connection tried to open its store.
class CountingAccount final : public QEVSettingConnectionAccount {
public:
    bool openStore() override
    {
        ++m_attempts;
        return QEVSettingConnectionAccount::openStore();
    }
    int attempts() const { return m_attempts; }

private:
    int m_attempts = 0;
};

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

int storedMessagesFrom(qint64 sender)
{
    const QEVTopicPtr topic = chats()->getTopicWithContactId(sender, TopicReceiverType::Contact);
    return topic ? int(store().queryMessageWithTopicId(topic->mTopicId).size()) : 0;
}

class QEVMessageHandlerDeliveryTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QEVPlatform::setSystemSounds(std::make_shared<QEVRecordingSystemSounds>());
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        QEVMessageHandler::resetForTesting();
        connection()->connectToServer();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return connection()->isConnected() && server.count(0x1249) > 0; }, 5000));
    }
    void TearDown() override
    {
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        QEVPlatform::resetForTesting();
        FalenConfig::resetForTesting();
        CoreDataFixture::TearDown();
    }
    static QEVMessageHandler* connection() { return QEVMessageHandler::handler(); }

    //! The service's offline queue: a pull hands out the first of what is not acknowledged.
    void serveOfflineMessages(QList<DevMessageRecord> messages)
    {
        m_waiting = std::move(messages);
        server.on(0x2107, [this](QEVMessagePacket& request) {
            const int wanted = request.readByte();
            QEVMessagePacket reply = StandInServer::reply(0x2108);
            reply.appendInt(std::max<qsizetype>(0, m_waiting.size() - wanted));
            DevWire::appendMessageRecords(reply, m_waiting.mid(0, wanted));
            server.send(reply);
        });
        server.on(0x2106, [this](QEVMessagePacket& request) {
            const qint64 id = request.readLong();
            m_waiting.removeIf([id](const DevMessageRecord& r) { return r.messageId == id; });
        });
    }
    //! The service's offline queue as it hands it out: a connection gets what was not
    //! acknowledged once, in one batch; the next connection gets it again.
    void serveOncePerConnection()
    {
        server.on(0x1249, [this](QEVMessagePacket&) { m_handedOut.clear(); });
        server.on(0x2107, [this](QEVMessagePacket&) {
            QList<DevMessageRecord> records;
            for (const DevMessageRecord& record : std::as_const(m_waiting)) {
                if (!m_handedOut.contains(record.messageId))
                    records << record;
                m_handedOut.insert(record.messageId);
            }
            QEVMessagePacket reply = StandInServer::reply(0x2108);
            reply.appendInt(0);
            DevWire::appendMessageRecords(reply, records);
            server.send(reply);
        });
        server.on(0x2106, [this](QEVMessagePacket& request) {
            const qint64 id = request.readLong();
            m_waiting.removeIf([id](const DevMessageRecord& r) { return r.messageId == id; });
        });
    }
    //! The store opened again (its connections made from now on, through a recorder made
    //! before), the teacher known, and the teacher's first message stored and acknowledged.
    void startWithTheTeachersConversation()
    {
        ASSERT_TRUE(store().setUserDBWithUserId(m_userId));
        storeContact(kTeacher, QStringLiteral("王老师"));
        reloadContacts();
        server.send(pushOf(textFrom(kTeacher, 1)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 1; }, 5000));
    }
    //! Lets the client answer whatever it got, then a while more for anything it would repeat.
    static void settle() { QTest::qWait(300); }
    //! The terminate ids of every acknowledgement (0x2106) so far.
    QList<qint64> acknowledgedIds() const
    {
        QList<qint64> ids;
        for (QEVMessagePacket request : server.requests(0x2106))
            ids << request.readLong();
        return ids;
    }

    StandInServer server;
    QList<DevMessageRecord> m_waiting;
    //! What the connection got of m_waiting (serveOncePerConnection).
    QSet<qint64> m_handedOut;
};

QEVMessagePacket commentNotice(qint16 command, qint64 replyId)
{
    QEVMessagePacket packet;
    if (command)
        packet = StandInServer::reply(command);
    packet.appendLong(kParent);
    packet.appendUTF8String(QStringLiteral("张华爸爸"));
    packet.appendUTF8String(QString());
    packet.appendLong(101); // board
    packet.appendLong(500); // topic
    packet.appendByte(0);
    packet.appendUTF8String(QStringLiteral("周末春游"));
    packet.appendLong(0);
    packet.appendLong(3001);
    packet.appendUTF8String(QStringLiteral("李明妈妈"));
    packet.appendLong(replyId);
    packet.appendUTF8String(QStringLiteral("好主意"));
    packet.appendLong(1700000000000LL + replyId);
    return packet;
}

} // namespace

// Messages from a sender the address book does not hold are acknowledged like the rest, so the
// next pull brings the newer ones; nothing is pulled once the queue is empty.
TEST_F(QEVMessageHandlerDeliveryTest, UnknownSendersBatchIsAcknowledgedAndPullingEnds)
{
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QList<DevMessageRecord> queue;
    for (int i = 1; i <= 10; ++i)
        queue << textFrom(kStranger, i);
    for (int i = 11; i <= 13; ++i)
        queue << textFrom(kParent, i);
    serveOfflineMessages(queue);

    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_waiting.isEmpty(); }, 5000));
    settle();
    EXPECT_EQ(server.count(0x2107), 2);
    EXPECT_EQ(acknowledgedIds().size(), 13);
    EXPECT_EQ(storedMessagesFrom(kParent), 3);
    EXPECT_EQ(storedMessagesFrom(kStranger), 0);
}

// A batch the store refuses stays unacknowledged, held by the client and written again on the
// same connection after a back-off, again while the store keeps refusing, until it is kept; then
// pulling goes on.
TEST_F(QEVMessageHandlerDeliveryTest, BatchTheStoreRefusedIsKeptLaterOnTheSameConnection) {
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QList<DevMessageRecord> queue;
    for (int i = 1; i <= 25; ++i)
        queue << textFrom(kParent, i);
    serveOfflineMessages(queue);
    ASSERT_TRUE(store().db()->execute("create trigger refuse before insert on message_table "
                                      "begin select raise(abort, 'disk full'); end"));

    connection()->pullMsg();
    // Refused at the first try again too: the wait has doubled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection()->pullRetryDelayForTesting() >= 2000; }, 5000));
    EXPECT_TRUE(acknowledgedIds().isEmpty());
    EXPECT_EQ(m_waiting.size(), 25);
    EXPECT_EQ(chats()->unReadMessageCount(), 0);

    ASSERT_TRUE(store().db()->execute("drop trigger refuse"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_waiting.isEmpty(); }, 15000));
    settle();
    EXPECT_EQ(server.count(0x1249), 1) << "one connection throughout";
    EXPECT_EQ(acknowledgedIds().size(), 25);
    EXPECT_EQ(storedMessagesFrom(kParent), 25);
    EXPECT_EQ(chats()->unReadMessageCount(), 25);
}

// Messages pushed while another program holds the store: a server that hands a connection what
// it did not hear acknowledged only once need not hand them out again, and the connection does
// not start again for them. Once the lock is gone they are stored and acknowledged.
TEST_F(QEVMessageHandlerDeliveryTest, WhatArrivesUnderAnOutsideLockIsKeptOnceItIsFree) {
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QEVSetting::sharedSetting()->setIsAutoLogin(true); // a connection that ends is made again
    for (int i = 1; i <= 3; ++i)
        m_waiting << textFrom(kParent, i);
    serveOncePerConnection();
    falen::test::OutsideStoreLock holder(store().db()->path());
    ASSERT_TRUE(holder.isHolding());

    // Pushed, they count as handed to this connection.
    server.send(pushOf(m_waiting));
    for (const DevMessageRecord& record : std::as_const(m_waiting))
        m_handedOut.insert(record.messageId);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection()->pullRetryDelayForTesting() > 0; }, 5000));
    EXPECT_TRUE(acknowledgedIds().isEmpty());
    holder.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 3; }, 10000));
    settle();
    EXPECT_EQ(storedMessagesFrom(kParent), 3);
    EXPECT_EQ(server.count(0x1249), 1) << "one connection throughout";
    EXPECT_TRUE(connection()->isConnected());
}

// A store that refuses every message never ends the connection: the wait before each try doubles
// up to its last, and the parent is told once. When a later message is kept, the store is back
// and what it refused before is kept at once, not at the end of the wait.
TEST_F(QEVMessageHandlerDeliveryTest, ARefusingStoreBacksOffAndWhatItRefusedGoesOnceItKeeps) {
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QEVSetting::sharedSetting()->setIsAutoLogin(true); // a connection that ends is made again
    m_waiting = {textFrom(kParent, 1)};
    serveOncePerConnection();
    ASSERT_TRUE(store().db()->execute("create trigger refuse before insert on message_table "
                                      "begin select raise(abort, 'disk full'); end"));
    int& alerts = countPosts(QEVNotifyStoreAlert);
    // Timers run by hand from a connection made on the hand-run clock.
    QEVManualTimeline timeline;
    connection()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return connection()->isConnected() && server.count(0x1101) == 1; }, 5000));

    server.send(pushOf(m_waiting.first()));
    QList<int> waits;
    for (int round = 0; round < 6; ++round) {
        if (round > 0)
            timeline.advance(waits.last());
        ASSERT_TRUE(QTest::qWaitFor([&] { return connection()->pullRetryDelayForTesting() > 0; },
                                    5000));
        waits << connection()->pullRetryDelayForTesting();
    }
    EXPECT_EQ(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 16000}));
    EXPECT_TRUE(acknowledgedIds().isEmpty());
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(server.count(0x1101), 1) << "one connection throughout";

    ASSERT_TRUE(store().db()->execute("drop trigger refuse"));
    m_waiting << textFrom(kParent, 2);
    server.send(pushOf(m_waiting.last()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 2; }, 5000));
    EXPECT_EQ(storedMessagesFrom(kParent), 2);
    EXPECT_EQ(alerts, 2) << "the words go once the store keeps messages again";
    EXPECT_EQ(server.count(0x1101), 1);
}

// Without its store the client keeps nothing, so it acknowledges nothing and drops nothing as
// from an unknown sender. The login waits while another program holds the whole store, the
// parent is told at once, and once the store is free the client signs in and what waited
// arrives.
TEST_F(QEVMessageHandlerDeliveryTest, WithoutItsStoreNothingIsAcknowledgedAndTheLoginWaits)
{
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    const QString path = store().db()->path();
    store().releaseUserDB();
    server.send(pushOf({textFrom(kParent, 1), textFrom(kParent, 2)}));
    settle();
    EXPECT_TRUE(acknowledgedIds().isEmpty());

    QStringList alerts;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyStoreAlert), &context,
        [&alerts](const QVariant& text) { alerts << text.toString(); });
    falen::test::OutsideStoreLock holder(path, falen::test::OutsideStoreLock::Everything);
    ASSERT_TRUE(holder.isHolding());
    const auto account = std::make_shared<CountingAccount>();
    connection()->setAccount(account);
    connection()->signIn().login();
    // The parent is told at the first try, and the retries after it go on without a login and
    // without telling her again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 1; }, 10000));
    const int told = account->attempts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->attempts() >= told + 2; }, 10000));
    EXPECT_EQ(server.count(0x1101), 0);
    EXPECT_EQ(alerts, QStringList{QString::fromUtf8(QEVStoreWatch::kHeldText)});
    EXPECT_EQ(store().db(), nullptr);

    holder.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1101) == 1; }, 5000));
    EXPECT_EQ(store().userDBUserId(), m_userId);
    // The words go once the store has opened.
    EXPECT_EQ(alerts, (QStringList{QString::fromUtf8(QEVStoreWatch::kHeldText), QString()}));
    serveOfflineMessages({textFrom(kParent, 1), textFrom(kParent, 2), textFrom(kParent, 3)});
    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_waiting.isEmpty(); }, 5000));
    settle();
    EXPECT_EQ(acknowledgedIds(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(storedMessagesFrom(kParent), 3);
    EXPECT_EQ(alerts.size(), 2);
}

// Server ids are the sender's: a message whose id another sender's loaded message has is new,
// and a message without an id is never taken for another.
TEST_F(QEVMessageHandlerDeliveryTest, PushWithAnotherSendersIdIsStored)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    storeContact(kParent, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    const auto push = [&](const QList<DevMessageRecord>& records) {
        QEVMessagePacket packet = StandInServer::reply(0x2103);
        packet.appendLong(3001);
        DevWire::appendMessageRecords(packet, records);
        server.send(packet);
    };
    push({textFrom(kTeacher, 77)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedMessagesFrom(kTeacher) == 1; }, 5000));
    push({textFrom(kParent, 77), textFrom(kParent, 0), textFrom(kParent, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 4; }, 5000));
    EXPECT_EQ(storedMessagesFrom(kParent), 3);
    EXPECT_EQ(storedMessagesFrom(kTeacher), 1);
    EXPECT_EQ(chats()->unReadMessageCount(), 4);
}

// A board notice is acknowledged only once the store kept it; the unread counter follows the
// store, also when the same notice comes twice.
TEST_F(QEVMessageHandlerDeliveryTest, BoardNoticeWithAReadOnlyStoreIsNotAcknowledged)
{
    QEVNoticeDataHandler::resetForTesting();
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    ASSERT_TRUE(store().db()->execute("PRAGMA query_only = ON"));
    server.send(commentNotice(0x4127, 61));
    QEVMessagePacket topicPush = StandInServer::reply(0x4128);
    topicPush.appendLong(101);
    topicPush.appendLong(501);
    server.send(topicPush);
    QEVMessagePacket pulled = StandInServer::reply(0x412C);
    pulled.appendInt(0);
    pulled.appendByte(1);
    pulled.appendLong(101);
    pulled.appendLong(502);
    pulled.appendInt(4); // more comment notices wait
    pulled.appendByte(1);
    pulled.appendData(commentNotice(0, 62).data());
    server.send(pulled);
    settle();
    EXPECT_EQ(server.count(0x4129), 0);
    EXPECT_EQ(server.count(0x412B), 0);
    EXPECT_EQ(notices->unReadNoticeCount(), 0);

    ASSERT_TRUE(store().db()->execute("PRAGMA query_only = OFF"));
    server.send(commentNotice(0x4127, 61));
    server.send(commentNotice(0x4127, 61));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4129) == 2; }, 5000));
    EXPECT_EQ(notices->unReadCommentNoticeCount(), 1);
    EXPECT_EQ(store().queryUnReadCommentNotices().size(), 1);
    QEVMessagePacket ack = server.requests(0x4129).first();
    EXPECT_EQ(ack.readInt(), 0);      // no topic ids
    EXPECT_EQ(ack.readInt(), 1);      // one comment id
    EXPECT_EQ(ack.readLong(), 61);
    QEVNoticeDataHandler::resetForTesting();
}

// Tips and chat messages number their local ids apart, and the send answers (0x2102) name only
// that number: each answer reaches the send it belongs to, taken in send order.
TEST_F(QEVMessageHandlerDeliveryTest, ChatMessageAndTipUnderOneIdEachGetTheirOwnAnswer)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    auto topic = std::make_shared<QEVTopic>(kTeacher, TopicReceiverType::Contact);
    chats()->setTopic(topic);
    QEVTipsModel homework(SessionType::Homework);
    QSignalSpy tipAlerts(&homework, &QEVTipsModel::sendRefused);
    int chatRefusals = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVErrorSensitiveWordNotify), &context,
        [&](const QVariant&) { ++chatRefusals; });
    // Answers in request order: the first accepted, the second refused. An acceptance carries
    // the session type of what it accepts, as the server's does.
    server.on(0x2101, [this](QEVMessagePacket& request) {
        const qint64 localId = request.readLong();
        request.readByte();
        for (qint16 ids = request.readShort(); ids > 0; --ids)
            request.readLong();
        const qint32 kind = request.readInt();
        if (kind & 6)
            request.readUTF8String();
        if (kind & 4)
            request.readInt();
        request.readData(request.readInt());
        request.readInt();
        const qint8 sessionType = request.readByte();
        if (server.count(0x2101) % 2 == 0) {
            QEVMessagePacket refusal = StandInServer::reply(0x2102, 3);
            refusal.appendUTF8String(QString::number(localId) + QStringLiteral(":违禁"));
            server.send(refusal);
            return;
        }
        QEVMessagePacket accepted = StandInServer::reply(0x2102);
        accepted.appendLong(localId);
        accepted.appendLong(7000 + server.count(0x2101));
        accepted.appendByte(sessionType);
        accepted.appendLong(kParent);
        accepted.appendShort(1);
        accepted.appendLong(kTeacher);
        accepted.appendLong(8000 + server.count(0x2101));
        accepted.appendLong(1700000000000LL);
        accepted.appendInt(0);
        server.send(accepted);
    });

    const auto chatMessage = [this](const QString& text) {
        const auto chat = std::make_shared<QEVMessage>();
        chat->mSenderId = m_userId;
        chat->mContent = text;
        chat->mType = MessageContentType::Text;
        chat->mRecvTime = QDateTime::currentDateTime();
        return chat;
    };

    // The tip first: its acceptance changes no chat message, and the chat refusal that follows
    // deletes no stored tip and raises no tips alert.
    homework.sendTipsWithContent(QStringLiteral("作业"), SessionType::Homework, {kParent}, 0);
    const QEVMessagePtr chat = chatMessage(QStringLiteral("你好"));
    chats()->sendMessage(chat);
    const QEVMessagePtr tip = homework.messages().first();
    ASSERT_EQ(tip->msgId, chat->msgId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chatRefusals == 1; }, 5000));
    EXPECT_EQ(chat->mOriginateMessageID(), 0);
    EXPECT_EQ(homework.messages().size(), 1);
    EXPECT_TRUE(store().queryTipMessageWithMessageId(tip->msgId));
    EXPECT_EQ(tipAlerts.count(), 0);

    // Now the chat message first: accepted; the tip of the same number: refused and undone.
    const QEVMessagePtr chat2 = chatMessage(QStringLiteral("再见"));
    chats()->sendMessage(chat2);
    homework.sendTipsWithContent(QStringLiteral("作业二"), SessionType::Homework, {kParent}, 0);
    const QEVMessagePtr tip2 = homework.messages().first();
    ASSERT_EQ(tip2->msgId, chat2->msgId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tipAlerts.count() == 1; }, 5000));
    settle();
    EXPECT_EQ(chat2->mOriginateMessageID(), 7003);
    EXPECT_EQ(homework.messages(), QEVTipsModel::TipList{tip});
    EXPECT_FALSE(store().queryTipMessageWithMessageId(tip2->msgId));
    EXPECT_TRUE(store().queryTipMessageWithMessageId(tip->msgId));
    EXPECT_EQ(chatRefusals, 1);
    EXPECT_EQ(tipAlerts.count(), 1);
}

// The server's acceptance comes after the message's watchdog ran out: the message is accepted
// at once, its status change announced to the chat's row that shows the failure, and it is never
// sent again.
TEST_F(QEVMessageHandlerDeliveryTest, ALateAcceptanceEndsTheFailureAndIsNeverSentAgain)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("200"));
    chats()->setTopic(std::make_shared<QEVTopic>(kTeacher, TopicReceiverType::Contact));
    const auto chat = std::make_shared<QEVMessage>();
    chat->mSenderId = m_userId;
    chat->mContent = QStringLiteral("明天几点到校？");
    chat->mType = MessageContentType::Text;
    chat->mRecvTime = QDateTime::currentDateTime();
    int news = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySendMessageStatusChanged), &context,
        [&](const QVariant& object) { news += object.value<QEVMessagePtr>() == chat ? 1 : 0; });

    chats()->sendMessage(chat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2101) == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->mReceivers.first().msgState == MessageState::TimedOut; }, 5000));
    const int newsBefore = news;
    QEVMessagePacket accepted = StandInServer::reply(0x2102);
    accepted.appendLong(chat->msgId);
    accepted.appendLong(7001);
    accepted.appendByte(0);
    accepted.appendLong(m_userId);
    accepted.appendShort(1);
    accepted.appendLong(kTeacher);
    accepted.appendLong(8001);
    accepted.appendLong(1700000000000LL);
    accepted.appendInt(0);
    server.send(accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->mOriginateMessageID() == 7001; }, 5000));
    EXPECT_GT(news, newsBefore);
    EXPECT_EQ(chat->mReceivers.first().msgState, MessageState::Accepted);
    EXPECT_EQ(store().queryMessageStateWithMsgId(chat->msgId).first().msgState,
              MessageState::Accepted);

    chats()->reSendMessage(chat);
    settle();
    EXPECT_EQ(server.count(0x2101), 1);
    EXPECT_EQ(chat->mReceivers.first().msgState, MessageState::Accepted);
}

// A connection that ends while texts wait for the server's acceptance: once the next one has
// signed in, each is written again under its own id and accepted there; one deleted meanwhile is
// not sent again. None shows as not sent.
TEST_F(QEVMessageHandlerDeliveryTest, TextsWaitingForAcceptanceAreWrittenAgainOnTheNextConnection)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    QEVSetting::sharedSetting()->setIsAutoLogin(true); // a connection that ends is made again
    const auto topic = std::make_shared<QEVTopic>(kTeacher, TopicReceiverType::Contact);
    chats()->setTopic(topic);
    QList<qint64> written;
    server.on(0x2101, [&](QEVMessagePacket& request) {
        const qint64 id = request.readLong();
        written << id;
        // What the first connection was told is lost with it.
        if (server.count(0x1249) < 2)
            return;
        QEVMessagePacket accepted = StandInServer::reply(0x2102);
        accepted.appendLong(id);
        accepted.appendLong(7000 + id);
        accepted.appendByte(0);
        accepted.appendLong(m_userId);
        accepted.appendShort(1);
        accepted.appendLong(kTeacher);
        accepted.appendLong(8000 + id);
        accepted.appendLong(1700000000000LL + id);
        accepted.appendInt(0);
        server.send(accepted);
    });
    QList<qint64> statesSeen;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySendMessageStatusChanged), &context,
        [&](const QVariant& object) {
            const auto message = object.value<QEVMessagePtr>();
            if (message && !message->mReceivers.isEmpty())
                statesSeen << message->mReceivers.first().msgState;
        });
    const auto send = [&](const QString& content) {
        const QEVMessagePtr message = ownText(content);
        chats()->sendMessage(message);
        return message;
    };
    const QEVMessagePtr kept = send(QStringLiteral("明天几点到校？"));
    const QEVMessagePtr deleted = send(QStringLiteral("发错了"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.size() == 2; }, 5000));
    const qint64 deletedId = deleted->msgId;
    chats()->deleteMessage(deleted, chats()->topic());

    server.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept->mOriginateMessageID() != 0; }, 10000));
    EXPECT_EQ(written, (QList<qint64>{kept->msgId, deletedId, kept->msgId}));
    EXPECT_EQ(kept->mOriginateMessageID(), 7000 + kept->msgId);
    EXPECT_EQ(kept->mReceivers.first().msgState, MessageState::Accepted);
    EXPECT_FALSE(statesSeen.contains(MessageState::TimedOut));
    EXPECT_FALSE(statesSeen.contains(MessageState::Offline));
    EXPECT_EQ(connection()->waitingSendCountForTesting(), 0);
}

// A text of megabytes is read off the main thread, and stored without the main thread waiting
// for the disk, which would hold up the window: pushed alone, its row is written on the store's
// own thread while the frames after it wait; in a pulled batch, the batch is committed without
// waiting and acknowledged once a background sync made it durable. Either way it is acknowledged
// only once durable, and what came after it is handled after it.
TEST_F(QEVMessageHandlerDeliveryTest, AHugeTextIsKeptInOrderAndAcknowledgedOnceOnDisk)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    const QString text(QEVConnectionTransport::kLargeFrameBytes / 2, QChar(0x5B57)); // 1.5 MB
    DevMessageRecord huge = textFrom(kTeacher, 1);
    huge.content = text.toUtf8();
    server.send(pushOf(huge));
    server.send(pushOf(textFrom(kTeacher, 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 2; }, 10000));

    // Sent a minute later: the store orders a conversation by the server's times.
    DevMessageRecord pulled = textFrom(kTeacher, 3);
    pulled.content = huge.content;
    DevMessageRecord after = textFrom(kTeacher, 4);
    pulled.timeMs += 60'000;
    after.timeMs += 60'000;
    serveOfflineMessages({pulled, after});
    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 4; }, 10000));

    const QList<qint64> acknowledged = acknowledgedIds();
    EXPECT_EQ(QSet<qint64>(acknowledged.cbegin(), acknowledged.cend()),
              (QSet<qint64>{1, 2, 3, 4}));
    const QEVTopicPtr topic = chats()->getTopicWithContactId(kTeacher, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    const QList<QEVMessagePtr> stored = store().queryMessageWithTopicId(topic->mTopicId);
    ASSERT_EQ(stored.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored[i]->mOriginateMessageID(), i + 1); // in the order they came
    EXPECT_EQ(store().queryMessageContentWithMsgId(stored[0]->msgId), text);
    EXPECT_EQ(store().queryMessageContentWithMsgId(stored[2]->msgId), text);
    EXPECT_EQ(chats()->unReadMessageCount(), 4);
    // Commits wait for the disk again once the log is copied back.
    const auto synchronous = [] {
        qint64 mode = -1;
        store().db()->select("PRAGMA synchronous",
                             [&](const QEVSQLiteDatabase::Row& row) { mode = row.int64(0); });
        return mode;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return synchronous() == 2; }, 10000));
}

// The connection is made again while a text of megabytes is still being written on the store's
// thread, and the server, not having its acknowledgement, delivers it again: the copy is left to
// that write, which stores the text once and acknowledges it once.
TEST_F(QEVMessageHandlerDeliveryTest, AHugeTextDeliveredAgainWhileBeingWrittenIsKeptOnce)
{
    DiskSyncRecorder disk;
    ASSERT_NO_FATAL_FAILURE(startWithTheTeachersConversation());
    const DevMessageRecord huge =
        markedTextFrom(kTeacher, 2, int(QEVMessageHandler::kLargeBatchTextLength));
    {
        // A slow disk: the write's commit waits for its sync.
        disk.holdSyncs(true);
        QSignalSpy processed(connection(), &QEVMessageHandler::packetProcessed);
        server.send(pushOf(huge));
        ASSERT_TRUE(QTest::qWaitFor([&] { return disk.written(2); }, 5000));
        connection()->connectToServer();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return connection()->isConnected() && server.count(0x1249) == 2; }, 5000));
        server.send(pushOf(huge));
        ASSERT_TRUE(QTest::qWaitFor([&] { return processed.count() == 2; }, 5000));
        EXPECT_EQ(acknowledgedIds(), QList<qint64>{1});
        disk.holdSyncs(false);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 2; }, 10000));
    settle();
    EXPECT_EQ(acknowledgedIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(storedMessagesFrom(kTeacher), 2);
}

// The parent signs out and in again while a text of megabytes is still being written by the
// store's thread, its sync held by a slow disk: the store opens again, and the login goes out,
// only once that write has closed. The text, not acknowledged by the closed store, comes again
// and is kept once; nothing else is lost.
TEST_F(QEVMessageHandlerDeliveryTest, SigningOutAndInDuringALargeWriteLosesAndDoublesNothing)
{
    DiskSyncRecorder disk;
    ASSERT_NO_FATAL_FAILURE(startWithTheTeachersConversation());

    disk.holdSyncs(true);
    server.send(pushOf(markedTextFrom(kTeacher, 2, int(QEVMessageHandler::kLargeBatchTextLength))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.written(2); }, 5000));
    // Signing out closes the store and the connection; signing in opens them again.
    store().releaseUserDB();
    connection()->disconnect();
    connection()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1249) == 2; }, 5000));
    const auto account = std::make_shared<CountingAccount>();
    connection()->setAccount(account);
    connection()->signIn().login();
    // The store cannot open while the write holds it: the login waits through its retries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->attempts() >= 2; }, 10000));
    EXPECT_EQ(server.count(0x1101), 0);
    EXPECT_EQ(store().db(), nullptr);

    disk.holdSyncs(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1101) == 1; }, 5000));
    server.send(pushOf(markedTextFrom(kTeacher, 2, int(QEVMessageHandler::kLargeBatchTextLength))));
    server.send(pushOf(textFrom(kTeacher, 3)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 3; }, 10000));
    settle();
    EXPECT_EQ(acknowledgedIds(), (QList<qint64>{1, 2, 3}));
    const QString counted = shellQuery(store().db()->path(),
                                       QStringLiteral("select group_concat(message_originate_id) "
                                                      "from (select message_originate_id from "
                                                      "message_table order by 1)"));
    EXPECT_EQ(counted, QStringLiteral("1,2,3"));
}

// Two clients of one folder may both be given a text of megabytes. The other one stores it after
// this one found it missing, while this one's write waits behind a held sync on the store's
// thread: the write finds it held inside its own transaction, keeps nothing twice, and the text
// is acknowledged.
TEST_F(QEVMessageHandlerDeliveryTest, ALargeTextTheOtherClientOfTheFolderStoredIsKeptOnce)
{
    DiskSyncRecorder disk;
    ASSERT_NO_FATAL_FAILURE(startWithTheTeachersConversation());

    // A batch of megabytes: its sync on the store's thread is held, and the write of the text
    // below queues behind it.
    disk.holdSyncs(true);
    const int large = int(QEVMessageHandler::kLargeBatchTextLength);
    server.send(pushOf({markedTextFrom(kTeacher, 2, large / 2 + 1),
                        markedTextFrom(kTeacher, 3, large / 2 + 1)}));
    const DevMessageRecord huge = markedTextFrom(kTeacher, 4, large);
    QSignalSpy processed(connection(), &QEVMessageHandler::packetProcessed);
    server.send(pushOf(huge));
    ASSERT_TRUE(QTest::qWaitFor([&] { return processed.count() == 2; }, 5000));

    const std::unique_ptr<QEVSQLiteDatabase> other = QEVSQLiteDatabase::open(store().db()->path());
    ASSERT_TRUE(other);
    QEVMessage copy;
    copy.setMOriginateMessageID(huge.messageId);
    copy.mSenderId = kTeacher;
    copy.mType = MessageContentType::Text;
    copy.mContent = QString::fromUtf8(huge.content);
    copy.mTopicId = chats()->getTopicWithContactId(kTeacher, TopicReceiverType::Contact)->mTopicId;
    ASSERT_TRUE(QEVSQLiteHandler::insertMessageRow(*other, copy));

    disk.holdSyncs(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 4; }, 10000));
    settle();
    const QList<qint64> acknowledged = acknowledgedIds();
    EXPECT_EQ(QSet<qint64>(acknowledged.cbegin(), acknowledged.cend()),
              (QSet<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(shellQuery(other->path(), QStringLiteral("select count(*) from message_table "
                                                       "where message_originate_id = 4")),
              QStringLiteral("1"));
}

// The connection starts again while a text of megabytes is being written; the first pull then
// brings it alone, with more to come. The write acknowledges it and asks for the rest, which
// arrives on that connection.
TEST_F(QEVMessageHandlerDeliveryTest, AReconnectionDuringALargeWriteStillPullsTheRest)
{
    DiskSyncRecorder disk;
    ASSERT_NO_FATAL_FAILURE(startWithTheTeachersConversation());

    const DevMessageRecord huge =
        markedTextFrom(kTeacher, 2, int(QEVMessageHandler::kLargeBatchTextLength));
    m_waiting = {huge, textFrom(kTeacher, 3), textFrom(kTeacher, 4), textFrom(kTeacher, 5)};
    // A record of megabytes goes alone, as the service sends it.
    server.on(0x2107, [this](QEVMessagePacket&) {
        const qsizetype n = m_waiting.isEmpty() || m_waiting.first().content.size() < 1000
                                ? m_waiting.size()
                                : 1;
        QEVMessagePacket reply = StandInServer::reply(0x2108);
        reply.appendInt(int(m_waiting.size() - n));
        DevWire::appendMessageRecords(reply, m_waiting.mid(0, n));
        server.send(reply);
    });
    server.on(0x2106, [this](QEVMessagePacket& request) {
        const qint64 id = request.readLong();
        m_waiting.removeIf([id](const DevMessageRecord& r) { return r.messageId == id; });
    });
    disk.holdSyncs(true);
    server.send(pushOf(huge));
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.written(2); }, 5000));
    connection()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1249) == 2; }, 5000));
    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x2107) == 1; }, 5000));
    settle();

    disk.holdSyncs(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_waiting.isEmpty(); }, 10000));
    settle();
    EXPECT_EQ(server.count(0x1249), 2) << "no further connection";
    EXPECT_EQ(acknowledgedIds(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(storedMessagesFrom(kTeacher), 5);
}

// Another program may read the store while the client runs. It must find the client's locks
// held, whatever the client's own threads opened and closed before; otherwise it takes itself for
// the store's last user, copies the log back and deletes it under the client, and what the client
// writes and acknowledges afterwards is gone once it quits.
TEST_F(QEVMessageHandlerDeliveryTest, WhatIsAcknowledgedWhileAnotherProgramReadsTheStoreIsKept)
{
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    const QString path = store().db()->path();
    // Written by the store's own thread, with a connection of its own.
    server.send(pushOf(hugeTextFrom(kTeacher, 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 1; }, 10000));
    EXPECT_EQ(shellQuery(path, QStringLiteral("select count(*) from message_table")),
              QStringLiteral("1"));

    // More arrives, by the main thread and by the store's own, and another read comes between.
    for (const qint64 id : {2, 3})
        server.send(pushOf(textFrom(kTeacher, id)));
    server.send(pushOf(hugeTextFrom(kTeacher, 4)));
    server.send(pushOf(textFrom(kTeacher, 5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 5; }, 10000));
    EXPECT_EQ(shellQuery(path, QStringLiteral("select count(*) from message_table")),
              QStringLiteral("5"));
    server.send(pushOf(textFrom(kTeacher, 6)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() == 6; }, 10000));

    // The client quits; everything it acknowledged is in its file.
    QEVMessageHandler::resetForTesting();
    QEVMessageDataHandler::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    EXPECT_EQ(shellQuery(path, QStringLiteral("select group_concat(message_originate_id) from "
                                              "(select message_originate_id from message_table "
                                              "order by 1)")),
              QStringLiteral("1,2,3,4,5,6"));
}

// Every acknowledgement leaves once a sync of the store's log that began after its message was
// written has returned: also while a batch of megabytes waits for its own sync, and whichever
// way the message was stored. Batches large and small, pushed and pulled, and a text of
// megabytes written by the store's own thread arrive interleaved.
TEST_F(QEVMessageHandlerDeliveryTest, NoAcknowledgementPrecedesTheSyncOfItsMessage)
{
    DiskSyncRecorder disk;
    ASSERT_TRUE(store().setUserDBWithUserId(m_userId)); // its connection goes through the recorder
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    const int large = int(QEVMessageHandler::kLargeBatchTextLength);
    // While the store's thread cannot sync, no sync can end between a message's acknowledgement
    // and its judging: what comes then must already be on disk.
    disk.holdSyncs(true);
    QList<qint64> early;
    server.on(0x2106, [&](QEVMessagePacket& request) {
        const qint64 id = request.readLong();
        if (!disk.onDisk(id))
            early << id;
    });
    server.on(0x2107, [&](QEVMessagePacket&) {
        QEVMessagePacket reply = StandInServer::reply(0x2108);
        reply.appendInt(0);
        DevWire::appendMessageRecords(reply, {markedTextFrom(kTeacher, 10, large),
                                              markedTextFrom(kTeacher, 11, 8),
                                              markedTextFrom(kTeacher, 12, 8)});
        server.send(reply);
        for (const qint64 id : {13, 14})
            server.send(pushOf({markedTextFrom(kTeacher, id, 8)}));
    });

    server.send(pushOf({markedTextFrom(kTeacher, 1, large / 2 + 1),
                        markedTextFrom(kTeacher, 2, large / 2 + 1)}));
    for (const qint64 id : {3, 4, 5})
        server.send(pushOf({markedTextFrom(kTeacher, id, 8)}));
    server.send(pushOf({markedTextFrom(kTeacher, 6, large)})); // alone: the store's thread
    server.send(pushOf({markedTextFrom(kTeacher, 7, 8)}));
    server.send(pushOf({markedTextFrom(kTeacher, 8, 8), markedTextFrom(kTeacher, 9, 8)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.written(5); }, 10000));
    QTest::qWait(500);
    const QList<qint64> whileHeld = acknowledgedIds();
    for (const qint64 id : {1, 2, 6})
        EXPECT_FALSE(whileHeld.contains(id)) << id;
    EXPECT_EQ(early, QList<qint64>());

    disk.holdSyncs(false);
    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledgedIds().size() >= 14; }, 20000));
    settle();

    const QList<qint64> acknowledged = acknowledgedIds();
    EXPECT_EQ(acknowledged.size(), 14);
    EXPECT_EQ(QSet<qint64>(acknowledged.cbegin(), acknowledged.cend()).size(), 14);
    EXPECT_EQ(early, QList<qint64>());
    EXPECT_EQ(storedMessagesFrom(kTeacher), 14);
    for (qint64 id = 1; id <= 14; ++id)
        EXPECT_TRUE(disk.written(id)) << id;
}

// A connection that ends while its acknowledgements wait for the disk takes them along: they
// never go out on the next connection (which may be another account's). What they named comes
// again there, is found in the store, and is acknowledged then, stored once.
TEST_F(QEVMessageHandlerDeliveryTest, AcknowledgementsWaitingWhenTheConnectionEndsComeOnTheNext)
{
    DiskSyncRecorder disk;
    ASSERT_TRUE(store().setUserDBWithUserId(m_userId));
    storeContact(kTeacher, QStringLiteral("王老师"));
    reloadContacts();
    const int large = int(QEVMessageHandler::kLargeBatchTextLength);
    const QList<DevMessageRecord> records{markedTextFrom(kTeacher, 1, large / 2 + 1),
                                          markedTextFrom(kTeacher, 2, large / 2 + 1),
                                          markedTextFrom(kTeacher, 3, 8)};
    serveOfflineMessages(records);
    disk.holdSyncs(true);
    server.send(pushOf(records.mid(0, 2)));
    server.send(pushOf(records.mid(2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedMessagesFrom(kTeacher) == 3; }, 10000));
    settle();
    EXPECT_TRUE(acknowledgedIds().isEmpty());

    connection()->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return connection()->isConnected() && server.count(0x1249) == 2; }, 5000));
    const int syncs = disk.logSyncs();
    disk.holdSyncs(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.logSyncs() > syncs; }, 10000));
    settle();
    EXPECT_TRUE(acknowledgedIds().isEmpty());

    connection()->pullMsg();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_waiting.isEmpty(); }, 10000));
    settle();
    const QList<qint64> acknowledged = acknowledgedIds();
    EXPECT_EQ(QSet<qint64>(acknowledged.cbegin(), acknowledged.cend()), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(acknowledged.size(), 3);
    EXPECT_EQ(storedMessagesFrom(kTeacher), 3);
}
