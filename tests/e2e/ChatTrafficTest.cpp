#include "e2e/ClientCore.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "devserver/commands/AddressBookCommands.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteHandler.h"

#include <QCryptographicHash>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

using falen::devserver::test::RawClient;
using falen::devserver::test::loginRequest;
using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

const QString kPhone = QStringLiteral("13900000001");
const QString kPassword = QStringLiteral("demo1234");
constexpr qint64 kMe = 3001;
constexpr qint64 kOther = 3002;

std::shared_ptr<QEVTopic> topicWithOther()
{
    return QEVMessageDataHandler::handler()->getTopicWithContactId(kOther,
                                                                   TopicReceiverType::Contact);
}

// The whole texts stored with the other parent, read from the store alone: this core has no
// conversation list, so after a restart nothing loads the conversations into memory.
QStringList storedTexts()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteResult topics = store.queryAllTopic();
    QStringList texts;
    for (int i = 0; i < topics.size(); ++i) {
        if (topics.int64(i, QStringLiteral("topic_receiver_id")) != kOther)
            continue;
        for (const auto& message :
             store.queryMessageWithTopicId(topics.int64(i, QStringLiteral("topic_id"))))
            texts << store.queryMessageContentWithMsgId(message->msgId).value_or(QString());
    }
    return texts;
}

// The other parent, on a bare connection of its own.
std::unique_ptr<RawClient> otherParent(const DevServer& server)
{
    auto client = std::make_unique<RawClient>(server.tcpPort());
    client->send(loginRequest(kOther, QStringLiteral("parent3002"), QStringLiteral("DEV-OTHER")));
    for (int i = 0; i < 5; ++i) {
        auto reply = client->next();
        if (reply && reply->readShort() == 0x1102)
            return client;
    }
    return nullptr;
}

QEVMessagePacket textToMe(qint64 clientId, const QString& text)
{
    return falen::devserver::test::textRequest(clientId, kMe, text);
}

// Reads the other parent's incoming packets for a while and counts them by command.
QHash<qint16, int> drain(RawClient& client, int quietMs, QList<qint64>* pushedCopies = nullptr)
{
    QHash<qint16, int> counts;
    while (auto packet = client.next(quietMs)) {
        const qint16 command = packet->readShort();
        ++counts[command];
        if (command == 0x2103 && pushedCopies && packet->readShort() == 0)
            *pushedCopies << falen::devserver::test::pushedCopyIds(*packet);
    }
    return counts;
}

// Counts the ends and starts of the client's connection while it lives.
class ConnectionChanges {
public:
    ConnectionChanges()
    {
        QEVNotificationCenter::defaultCenter()->observe(
            QString::fromLatin1(QEVNotifySocketConnectStatusChange), &m_context,
            [this](const QVariant&) { ++count; });
    }
    int count = 0;

private:
    QObject m_context;
};

QSet<QByteArray> hashesOf(const QStringList& texts)
{
    QSet<QByteArray> hashes;
    for (const QString& text : texts)
        hashes.insert(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256));
    return hashes;
}

// What the service sent the client, counted by command, read until `enough` says it is enough
// or `timeoutMs` has passed (the caller judges the counts); pushed copies go into `pushedCopies`.
QHash<qint16, int> drainUntil(RawClient& client,
                              const std::function<bool(const QHash<qint16, int>&)>& enough,
                              int timeoutMs = 15000, QList<qint64>* pushedCopies = nullptr)
{
    QHash<qint16, int> counts;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            const QHash<qint16, int> more = drain(client, 50, pushedCopies);
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                counts[it.key()] += it.value();
            return enough(counts);
        },
        timeoutMs));
    return counts;
}

// How many packets of `command` the client got, read until there are `count` or time is up.
int arrivedWithin(RawClient& client, qint16 command, int count, int timeoutMs = 15000)
{
    return drainUntil(
               client, [&](const QHash<qint16, int>& c) { return c.value(command) >= count; },
               timeoutMs)
        .value(command);
}

// The receipts (0x2109) the other parent got, read until there are `count` or time is up.
int receiptsWithin(RawClient& client, int count, int timeoutMs)
{
    return arrivedWithin(client, 0x2109, count, timeoutMs);
}

std::shared_ptr<QEVMessage> textMessage(const QString& text)
{
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = kMe;
    message->mType = MessageContentType::Text;
    message->mContent = text;
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    message->sessionType = SessionType::Person;
    return message;
}

} // namespace

// The sender sees 0, 1 (accepted), 3 (forwarded), 4 (received); the receiver gets the message
// unread and acknowledges it once.
TEST(ChatTrafficTest, TwoParentsChat)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    auto other = otherParent(server);
    ASSERT_TRUE(other);

    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const auto topic = topicWithOther();
    ASSERT_TRUE(topic);
    messages->setTopic(topic);
    const auto message = textMessage(QStringLiteral("周六见"));
    QList<qint64> states;
    auto stateNow = [&] {
        const auto rows = QEVSQLiteHandler::handler().queryMessageStateWithMsgId(message->msgId);
        return rows.isEmpty() ? qint64(-1) : rows.first().msgState;
    };
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     [&](qint16 command) {
                         if (command == 0x2102 || command == 0x2105 || command == 0x2109)
                             states << stateNow();
                     });
    messages->sendMessage(message);
    ASSERT_EQ(message->mReceivers.size(), 1);
    states << message->mReceivers.first().msgState;

    QList<qint64> copies;
    drainUntil(
        *other, [](const QHash<qint16, int>& c) { return c.value(0x2103) >= 1; }, 15000,
        &copies);
    ASSERT_EQ(copies.size(), 1);
    QEVMessagePacket ack = RawClient::request(0x2106);
    ack.appendLong(copies.first());
    other->send(ack);
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() == 4; }, 5000));
    EXPECT_EQ(states, (QList<qint64>{0, 1, 3, 4}));

    // The other way: stored unread, acknowledged once.
    const qint32 unreadBefore = topicWithOther()->unReadMsg();
    other->send(textToMe(9, QStringLiteral("好的")));
    const QHash<qint16, int> seen = drainUntil(*other, [](const QHash<qint16, int>& c) {
        return c.value(0x2102) >= 1 && c.value(0x2109) >= 1;
    });
    EXPECT_EQ(seen.value(0x2102), 1);
    EXPECT_EQ(seen.value(0x2109), 1);
    EXPECT_EQ(storedTexts().count(QStringLiteral("好的")), 1);
    EXPECT_EQ(topicWithOther()->unReadMsg(), unreadBefore + 1);
    EXPECT_EQ(core.sounds->played.size(), 1);
}

// Offline messages come ten per pull; each is stored once and only the last batch sounds.
TEST(ChatTrafficTest, ThirtyFiveOfflineMessagesInFourPulls)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    const int before = storedTexts().size();
    ClientCore::stop();

    auto other = otherParent(server);
    ASSERT_TRUE(other);
    for (int i = 0; i < 35; ++i)
        other->send(textToMe(100 + i, QStringLiteral("离线%1").arg(i)));
    EXPECT_EQ(arrivedWithin(*other, 0x2102, 35), 35);

    core.sounds->played.clear();
    ASSERT_TRUE(core.restart());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.count(0x2108) == 4; }, 10000));
    // Each message acknowledged once it is stored: the sender hears of each once.
    EXPECT_EQ(receiptsWithin(*other, 35, 15000), 35);
    const QStringList texts = storedTexts();
    EXPECT_EQ(texts.size(), before + 35);
    EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size());
    EXPECT_EQ(core.sounds->played.size(), 1);
}

// Offline texts of megabytes come in pulls the client can take (17 MB in one reply would be a
// frame above its cap, refused and asked for again for ever): every one arrives, whole, on the
// connection it signed in on.
TEST(ChatTrafficTest, SeventeenMegabytesOfOfflineTextsAllArrive)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    const QStringList before = storedTexts();
    ClientCore::stop();

    auto other = otherParent(server);
    ASSERT_TRUE(other);
    QStringList sent;
    const int sizes[] = {1'000'000, 1'000'000, 1'000'000, 6'000'000,
                         2'000'000, 2'000'000, 2'000'000, 2'000'000};
    for (int i = 0; i < 8; ++i) {
        sent << QString::number(i) + QString(sizes[i] - 1, QLatin1Char('a' + i));
        other->send(textToMe(500 + i, sent.last()));
    }
    EXPECT_EQ(arrivedWithin(*other, 0x2102, 8, 60000), 8);

    ASSERT_TRUE(core.restart());
    ASSERT_EQ(receiptsWithin(*other, 8, 60000), 8);
    const QStringList texts = storedTexts();
    EXPECT_EQ(texts.size(), before.size() + 8);
    EXPECT_TRUE(hashesOf(texts).contains(hashesOf(sent)));
    EXPECT_EQ(core.handled.count(0x2108), 4);
    EXPECT_EQ(core.handled.count(0x1102), 1) << "signed in once, never dropped";
}

// A text of two megabytes with three short ones right behind it: the short ones wait, whole,
// while the long one is read and stored off the main thread. Nothing times them, so a quiet
// line afterwards keeps its one connection. The connection's timers run on a timeline here.
TEST(ChatTrafficTest, ALongTextWithShortOnesBehindItThenAQuietLine)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    const int before = storedTexts().size();
    auto other = otherParent(server);
    ASSERT_TRUE(other);

    QEVManualTimeline timeline;
    ConnectionChanges changes;
    other->send(textToMe(600, QString(700'000, QChar(0x5B57)))); // 2.1 MB
    for (int i = 1; i <= 3; ++i)
        other->send(textToMe(600 + i, QStringLiteral("短%1").arg(i)));
    ASSERT_EQ(receiptsWithin(*other, 4, 15000), 4);
    EXPECT_EQ(storedTexts().size(), before + 4);

    timeline.advance(25000);
    QTest::qWait(200);
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_EQ(changes.count, 0);
    other->send(textToMe(610, QStringLiteral("还在吗")));
    EXPECT_EQ(receiptsWithin(*other, 1, 15000), 1);
}

// The connection breaks while messages arrive: the client reconnects, signs in again and ends
// with every message stored exactly once.
TEST(ChatTrafficTest, DroppedConnectionLosesAndDoublesNothing)
{
    DevServer server{{QStringLiteral("--drop-after-frames"), QStringLiteral("3:0x2106")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    const int before = storedTexts().size();
    auto other = otherParent(server);
    ASSERT_TRUE(other);

    for (int i = 0; i < 10; ++i)
        other->send(textToMe(200 + i, QStringLiteral("在线%1").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 5000));
    for (int i = 0; i < 5; ++i)
        other->send(textToMe(300 + i, QStringLiteral("断线%1").arg(i)));

    const int receipts = receiptsWithin(*other, 15, 15000);
    ASSERT_GE(receipts, 15);
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_TRUE(core.handled.count(0x1102) >= 2) << "signed in again";
    const QStringList texts = storedTexts();
    EXPECT_EQ(texts.size(), before + 15);
    EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size());
    EXPECT_EQ(receipts, 15);
}

// A friend request accepted on the other side reaches the address book as a pushed change.
TEST(ChatTrafficTest, AcceptedFriendArrivesAsAContactPush)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signIn(kPhone, kPassword));
    ASSERT_EQ(QEVContactDataHandler::handler()->contacts().size(), 2);
    QEVMessageHandler::handler()->contactRequests().addContact(3003, QStringLiteral("我是李明妈妈"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x1210); }, 5000));

    RawClient stranger(server.tcpPort());
    stranger.send(loginRequest(3003, QStringLiteral("parent3003"), QStringLiteral("DEV-3003")));
    // The request entry in the stranger's address book carries the relation id to accept.
    QEVMessagePacket confirm = RawClient::request(0x1213);
    confirm.appendLong(falen::devserver::contactRelationId(3003, kMe));
    stranger.send(confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x1224); }, 5000));
    EXPECT_TRUE(QEVContactDataHandler::handler()->getContact(3003));
    EXPECT_EQ(QEVContactDataHandler::handler()->contacts().size(), 3);
}
