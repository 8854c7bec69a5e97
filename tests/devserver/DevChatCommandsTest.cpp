#include "devserver/DevRawClient.h"
#include "devserver/DevServiceTest.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/ChatCommands.h"
#include "devserver/http/DevHttpService.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace falen::devserver;
using namespace falen::devserver::test;

namespace {

struct Record {
    qint64 id = 0;
    qint64 sender = 0;
    qint8 sessionType = 0;
    qint64 timeMs = 0;
    QString text;
};

Record readRecord(QEVMessagePacket& packet)
{
    Record r;
    r.id = packet.readLong();
    r.sender = packet.readLong();
    r.sessionType = packet.readByte();
    packet.readLong();
    const qint32 kind = packet.readInt();
    if (kind & 4)
        packet.readInt();
    r.timeMs = packet.readLong();
    r.text = QString::fromUtf8(packet.readData(packet.readInt()));
    packet.readByte();
    packet.readByte();
    return r;
}

QList<Record> readRecords(QEVMessagePacket& packet)
{
    QList<Record> records;
    for (int n = packet.readByte(); n > 0; --n)
        records << readRecord(packet);
    return records;
}

// The next packet of `command`, skipping others (heartbeat-free raw clients get few).
std::optional<QEVMessagePacket> expect(RawClient& client, qint16 command)
{
    for (int i = 0; i < 50; ++i) {
        std::optional<QEVMessagePacket> packet = client.next();
        if (!packet)
            return std::nullopt;
        if (packet->readShort() == command) {
            EXPECT_EQ(packet->readShort(), 0) << "result of" << command;
            return packet;
        }
    }
    return std::nullopt;
}

class DevChatCommandsTest : public DevServiceTest {
protected:
    DevChatCommandsTest() : DevServiceTest(kChat) { }

    std::unique_ptr<RawClient> signIn(qint64 userId, const QString& password,
                                      const QString& device = QString())
    {
        auto client = std::make_unique<RawClient>(port);
        const QString deviceId = device.isEmpty() ? QStringLiteral("DEV-%1").arg(userId) : device;
        client->send(loginRequest(userId, password, deviceId));
        EXPECT_TRUE(expect(*client, 0x1102));
        return client;
    }

    //! Messages the service holds with this text.
    int stored(const QString& text) const
    {
        SQLite::Statement q(store.database(),
                            "SELECT COUNT(*) FROM chat_messages WHERE CAST(content AS TEXT) = ?");
        q.bind(1, text.toStdString());
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    }
};

} // namespace

TEST_F(DevChatCommandsTest, RoutedBetweenConnectedUsersWithDeliveryPushes)
{
    auto sender = signIn(3001, QStringLiteral("demo1234"));
    auto receiver = signIn(3002, QStringLiteral("parent3002"));
    sender->send(textRequest(77, 3002, QStringLiteral("明天开家长会")));

    auto reply = expect(*sender, 0x2102);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readLong(), 77);
    const qint64 messageId = reply->readLong();
    reply->readByte();
    reply->readLong();
    ASSERT_EQ(reply->readShort(), 1);
    EXPECT_EQ(reply->readLong(), 3002);
    const qint64 copyId = reply->readLong();
    EXPECT_NE(copyId, messageId);

    auto push = expect(*receiver, 0x2103);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->readLong(), 3002);
    const QList<Record> records = readRecords(*push);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).id, copyId);
    EXPECT_EQ(records.at(0).sender, 3001);
    EXPECT_EQ(records.at(0).text, QStringLiteral("明天开家长会"));

    auto forwarded = expect(*sender, 0x2105);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->readLong(), copyId);

    QEVMessagePacket ack = RawClient::request(0x2106);
    ack.appendLong(copyId);
    receiver->send(ack);
    auto received = expect(*sender, 0x2109);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->readLong(), copyId);

    // The conversation's cloud history, newest first, ends with it (the fixture holds two
    // earlier messages).
    receiver->send(RawClient::request(0x2110));
    auto sessions = expect(*receiver, 0x2111);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->readInt(), 1);
    ASSERT_EQ(sessions->readInt(), 1);
    EXPECT_EQ(sessions->readLong(), 3001);
    QEVMessagePacket page = RawClient::request(0x2112);
    page.appendByte(0);
    page.appendInt(0);
    page.appendLong(0);
    page.appendByte(0);
    page.appendByte(10);
    receiver->send(page);
    auto history = expect(*receiver, 0x2113);
    ASSERT_TRUE(history);
    history->readByte();
    history->readInt();
    const QList<Record> cloud = readRecords(*history);
    ASSERT_EQ(cloud.size(), 3);
    EXPECT_EQ(cloud.at(0).id, copyId);
}

TEST_F(DevChatCommandsTest, OfflineMessagesArePulledTenAtATimeUntilAcknowledged)
{
    {
        auto sender = signIn(3001, QStringLiteral("demo1234"));
        for (int i = 0; i < 35; ++i) {
            sender->send(textRequest(i + 1, 3002, QStringLiteral("消息%1").arg(i)));
            ASSERT_TRUE(expect(*sender, 0x2102));
        }
    }
    QList<qint64> firstConnection;
    {
        auto receiver = signIn(3002, QStringLiteral("parent3002"));
        const qint32 remains[] = {25, 15, 5, 0};
        for (const qint32 expected : remains) {
            QEVMessagePacket pull = RawClient::request(0x2107);
            pull.appendByte(10);
            receiver->send(pull);
            auto reply = expect(*receiver, 0x2108);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->readInt(), expected);
            for (const Record& r : readRecords(*reply))
                firstConnection << r.id;
        }
        EXPECT_EQ(firstConnection.size(), 35);
        // Only the first ten are acknowledged before the connection ends.
        for (int i = 0; i < 10; ++i) {
            QEVMessagePacket ack = RawClient::request(0x2106);
            ack.appendLong(firstConnection.at(i));
            receiver->send(ack);
        }
        QEVMessagePacket pull = RawClient::request(0x2107);
        pull.appendByte(10);
        receiver->send(pull);
        auto reply = expect(*receiver, 0x2108);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readInt(), 0);
        EXPECT_EQ(reply->readByte(), 0);
    }
    // The next connection gets the 25 that were never acknowledged.
    auto again = signIn(3002, QStringLiteral("parent3002"));
    QEVMessagePacket pull = RawClient::request(0x2107);
    pull.appendByte(30);
    again->send(pull);
    auto reply = expect(*again, 0x2108);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readInt(), 0);
    const QList<Record> records = readRecords(*reply);
    ASSERT_EQ(records.size(), 25);
    EXPECT_EQ(records.first().id, firstConnection.at(10));
}

// Pull replies and cloud-history pages stay well under the largest frame a client takes: their
// records are packed up to a byte budget (4 MiB), in their order, and the rest is left for the
// next request; a record above the budget goes alone.
TEST_F(DevChatCommandsTest, PullRepliesAndHistoryPagesArePackedUpToAByteBudget)
{
    constexpr int kMiB = 1 << 20;
    const int sizes[] = {3 * kMiB / 2, 3 * kMiB / 2, 3 * kMiB / 2, 5 * kMiB, 10, 10};
    // A second apart: a history page asks for what came before its oldest message's time.
    QEVClock::setNowForTesting(QDateTime::currentDateTime().addSecs(60));
    const auto realClock = qScopeGuard([] { QEVClock::setNowForTesting(std::nullopt); });
    {
        auto sender = signIn(3001, QStringLiteral("demo1234"));
        for (int i = 0; i < 6; ++i) {
            QEVClock::advanceForTesting(1000);
            const QString text = QString::number(i) + QString(sizes[i] - 1, QLatin1Char('x'));
            sender->send(textRequest(i + 1, 3002, text));
            ASSERT_TRUE(expect(*sender, 0x2102)) << i;
        }
    }
    auto receiver = signIn(3002, QStringLiteral("parent3002"));
    struct Reply {
        qint32 remain;
        QList<int> texts;
    };
    const Reply replies[] = {{4, {0, 1}}, {3, {2}}, {2, {3}}, {0, {4, 5}}};
    for (const Reply& expected : replies) {
        QEVMessagePacket pull = RawClient::request(0x2107);
        pull.appendByte(10);
        receiver->send(pull);
        auto reply = expect(*receiver, 0x2108);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readInt(), expected.remain);
        QList<int> texts;
        for (const Record& r : readRecords(*reply)) {
            texts << r.text.left(1).toInt();
            EXPECT_EQ(r.text.size(), sizes[texts.last()]);
        }
        EXPECT_EQ(texts, expected.texts);
    }

    // The conversation's history, newest first, ten asked for each time; the last page ends
    // with the fixture's two earlier messages.
    const QList<QStringList> pages = {{"5", "4"}, {"3"}, {"2", "1"}, {"0", "?", "?"}};
    qint64 beforeMs = 0;
    for (const QStringList& expected : pages) {
        QEVMessagePacket request = RawClient::request(0x2112);
        request.appendByte(0);
        request.appendInt(0);
        request.appendLong(beforeMs);
        request.appendByte(0);
        request.appendByte(10);
        receiver->send(request);
        auto page = expect(*receiver, 0x2113);
        ASSERT_TRUE(page);
        page->readByte();
        page->readInt();
        QStringList texts;
        for (const Record& r : readRecords(*page)) {
            const bool sentHere = r.text.size() >= 10 && r.text.at(1) == QLatin1Char('x');
            texts << (sentHere ? r.text.left(1) : QStringLiteral("?"));
            beforeMs = r.timeMs;
        }
        EXPECT_EQ(texts, expected);
    }
}

// A text is refused when the push that would deliver it passes the frame cap: the receiver's
// connection would refuse that frame and reconnect for ever. The longest that fits is delivered.
TEST_F(DevChatCommandsTest, ATextWhosePushPassesTheFrameCapIsRefused)
{
    auto sender = signIn(3001, QStringLiteral("demo1234"));
    auto receiver = signIn(3002, QStringLiteral("parent3002"));
    // The push is 56 bytes and the text; a frame holds at most 16 MiB - 1 bytes of padded packet.
    const struct {
        qsizetype bytes;
        bool accepted;
    } cases[] = {{16'777'156, true}, {16'777'157, false}, {16'777'170, false}};
    qint64 clientId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = QString::number(++clientId) + QString(c.bytes - 1, QLatin1Char('x'));
        sender->send(textRequest(clientId, 3002, text));
        // The answer, past the delivery report of the message before.
        std::optional<QEVMessagePacket> reply;
        while ((reply = sender->next(30000)) && reply->readShort() != 0x2102) {
        }
        ASSERT_TRUE(reply);
        const qint16 result = reply->readShort();
        if (c.accepted) {
            EXPECT_EQ(result, 0);
            auto push = expect(*receiver, 0x2103);
            ASSERT_TRUE(push);
            push->readLong();
            const QList<Record> records = readRecords(*push);
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records.at(0).text.size(), c.bytes);
        } else {
            EXPECT_NE(result, 0);
            EXPECT_NE(result, 3); // not a banned word
            EXPECT_EQ(reply->readUTF8String(), QStringLiteral("内容太长，无法发送"));
        }
        EXPECT_EQ(stored(text), c.accepted ? 1 : 0);
    }
    // Nothing of the refused ones reached the receiver, whose next message comes as usual.
    sender->send(textRequest(++clientId, 3002, QStringLiteral("收到了吗")));
    ASSERT_TRUE(expect(*sender, 0x2102));
    auto push = expect(*receiver, 0x2103);
    ASSERT_TRUE(push);
    push->readLong();
    const QList<Record> records = readRecords(*push);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).text, QStringLiteral("收到了吗"));
}

TEST_F(DevChatCommandsTest, FaultsRefuseAndDrop)
{
    ASSERT_TRUE(service.faults().parseRefusal(QStringLiteral("0x2101:0x2102:3:含有敏感词")));
    service.faults().refuseTimes = 1;
    ASSERT_TRUE(service.faults().parseDrop(QStringLiteral("2:0x2107")));
    EXPECT_FALSE(DevFaults().parseDrop(QStringLiteral("zero")));
    EXPECT_FALSE(DevFaults().parseRefusal(QStringLiteral("0x2101:0x2102:0:ok")));

    auto client = signIn(3001, QStringLiteral("demo1234"));
    client->send(textRequest(1, 3002, QStringLiteral("你好")));
    auto refused = client->next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->readShort(), 0x2102);
    EXPECT_EQ(refused->readShort(), 3);
    EXPECT_EQ(refused->readUTF8String(), QStringLiteral("含有敏感词"));
    // Refused once only: the same send again is accepted.
    client->send(textRequest(2, 3002, QStringLiteral("你好")));
    EXPECT_TRUE(expect(*client, 0x2102));

    QEVMessagePacket pull = RawClient::request(0x2107);
    pull.appendByte(10);
    client->send(pull);
    ASSERT_TRUE(expect(*client, 0x2108));
    client->send(pull);
    EXPECT_TRUE(client->waitForClose());
    // Only one connection is cut.
    auto next = signIn(3001, QStringLiteral("demo1234"));
    next->send(pull);
    next->send(pull);
    EXPECT_TRUE(expect(*next, 0x2108));
    EXPECT_TRUE(expect(*next, 0x2108));
}

// Each cut falls where it is asked to: before the send is handled or inside its frame, the
// message is lost; after it is handled, or inside the answer's frame, the message is stored and
// pushed while its sender never gets the whole answer.
TEST_F(DevChatCommandsTest, CutsFallBeforeAfterAndInsideFrames)
{
    struct Case {
        const char* point;
        bool stored;
        bool partFrame;
    };
    const Case cases[] = {{"request", false, false},
                          {"request-frame", false, false},
                          {"reply", true, false},
                          {"reply-frame", true, true}};
    auto receiver = signIn(3002, QStringLiteral("parent3002"));
    DevFaults& faults = service.faults();
    ASSERT_TRUE(faults.parseDrop(QStringLiteral("1:0x2101")));
    EXPECT_FALSE(DevFaults().parseCuts(QStringLiteral("reply,after")));
    qint64 clientId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        ASSERT_TRUE(faults.parseCuts(QString::fromLatin1(c.point)));
        faults.dropTimes = 1;
        auto sender = signIn(3001, QStringLiteral("demo1234"));
        const QString text = QStringLiteral("断线%1").arg(c.point);
        sender->send(textRequest(++clientId, 3002, text));
        ASSERT_TRUE(sender->waitForClose());
        while (std::optional<QEVMessagePacket> packet = sender->next(200))
            EXPECT_NE(packet->readShort(), 0x2102);
        EXPECT_EQ(sender->partialFrameBytes() > 0, c.partFrame);
        EXPECT_EQ(stored(text), c.stored ? 1 : 0);
        if (c.stored) {
            auto push = expect(*receiver, 0x2103);
            ASSERT_TRUE(push);
            push->readLong();
            EXPECT_EQ(readRecords(*push).value(0).text, text);
        }
    }
}

// A send that comes again after its answer was lost gets that answer again, with the same
// server id and copies, and reaches nobody twice. Only the same message from the same device
// under the same local id, of the same count (chat and tips number their ids apart), is a
// repeat: the same id with another text (the client's data was reset) or from another device is
// a new message.
TEST_F(DevChatCommandsTest, ARepeatedSendGetsTheFirstAnswerAndIsStoredOnce)
{
    auto parent = signIn(3001, QStringLiteral("demo1234"));
    ASSERT_TRUE(service.faults().parseCuts(QStringLiteral("reply")));
    ASSERT_TRUE(service.faults().parseDrop(QStringLiteral("1:0x2101")));
    auto lost = signIn(2001, QStringLiteral("teacher2001"));
    lost->send(textRequest(5, 3001, QStringLiteral("你好")));
    ASSERT_TRUE(lost->waitForClose());
    auto push = expect(*parent, 0x2103);
    ASSERT_TRUE(push);
    push->readLong();
    const qint64 copyId = readRecords(*push).value(0).id;
    SQLite::Statement first(store.database(), "SELECT MAX(id) FROM chat_messages");
    ASSERT_TRUE(first.executeStep());
    const qint64 firstId = first.getColumn(0).getInt64();

    struct Case {
        const char* device;
        qint8 receiverType;
        qint64 target;
        qint8 sessionType;
        const char* text;
        bool repeat;
    };
    const Case cases[] = {
        {"DEV-2001", 1, 101, 40, "你好", false}, // a tip with the chat message's local id
        {"DEV-2001", 0, 3001, 0, "你好", true},
        {"DEV-2001", 0, 3001, 0, "再见", false},
        {"DEV-OTHER", 0, 3001, 0, "再见", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto teacher = signIn(2001, QStringLiteral("teacher2001"), QString::fromLatin1(c.device));
        teacher->send(textRequest(5, c.target, QString::fromUtf8(c.text), c.receiverType,
                                  c.sessionType));
        auto reply = expect(*teacher, 0x2102);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readLong(), 5);
        const qint64 messageId = reply->readLong();
        reply->readByte();
        reply->readLong();
        ASSERT_GE(reply->readShort(), 1);
        EXPECT_EQ(reply->readLong(), 3001);
        EXPECT_EQ(messageId == firstId, c.repeat);
        EXPECT_EQ(reply->readLong() == copyId, c.repeat);
    }
    EXPECT_EQ(stored(QStringLiteral("你好")), 2); // the chat message and the tip
    EXPECT_EQ(stored(QStringLiteral("再见")), 2);
    // The repeat was pushed to nobody: the parent gets the tip and the two new messages only.
    QStringList pushed;
    while (std::optional<QEVMessagePacket> packet = parent->next(500)) {
        if (packet->readShort() != 0x2103 || packet->readShort() != 0)
            continue;
        packet->readLong();
        for (const Record& r : readRecords(*packet))
            pushed << QStringLiteral("%1 %2").arg(r.sessionType).arg(r.text);
    }
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("40 你好"), QStringLiteral("0 再见"),
                                   QStringLiteral("0 再见")}));
}

// Notices, homework and performance notes come only from a teacher of the class or a manager of
// its board, to the class or to its members; anyone else is refused and nothing is stored.
// Members still talk in their class group.
TEST_F(DevChatCommandsTest, OnlyTheClassTeachersSendTips)
{
    struct Case {
        qint64 sender;
        qint8 receiverType;
        qint64 target;
        qint8 sessionType;
        bool accepted;
    };
    const Case cases[] = {
        {2001, 1, 101, 20, true},  {2001, 0, 3003, 31, true}, {2002, 1, 102, 40, true},
        {2002, 1, 101, 40, false}, // teaches class 102 only
        {2002, 0, 3001, 32, false}, {3001, 1, 101, 20, false}, {3001, 1, 101, 40, false},
        {3001, 1, 101, 31, false},
        {3001, 0, 3003, 40, false}, // homework to a parent of another class
        {3001, 1, 101, 1, true},
        // Kinds the service keeps no tips of: the performance list as a whole and others.
        {3001, 1, 101, 30, false}, {3001, 1, 101, 21, false}, {3001, 1, 101, 22, false},
        {2001, 1, 101, 30, false},
    };
    const QHash<qint64, QString> passwords{{2001, QStringLiteral("teacher2001")},
                                           {2002, QStringLiteral("teacher2002")},
                                           {3001, QStringLiteral("demo1234")}};
    std::map<qint64, std::unique_ptr<RawClient>> clients;
    int clientId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2, session type %3")
                         .arg(c.sender)
                         .arg(c.target)
                         .arg(c.sessionType)
                         .toStdString());
        std::unique_ptr<RawClient>& client = clients[c.sender];
        if (!client)
            client = signIn(c.sender, passwords.value(c.sender));
        const QString text = QStringLiteral("提示%1").arg(++clientId);
        client->send(textRequest(clientId, c.target, text, c.receiverType, c.sessionType));
        std::optional<QEVMessagePacket> reply = client->next();
        while (reply && reply->readShort() != 0x2102)
            reply = client->next();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readShort(), c.accepted ? 0 : 1);
        EXPECT_EQ(stored(text), c.accepted ? 1 : 0);
    }
}

// A person chat reaches people the sender knows: a class-mate, a teacher or parent of a shared
// class, or a friend; a stranger is refused and nothing is stored.
TEST_F(DevChatCommandsTest, PersonChatsOnlyBetweenPeopleWhoKnowEachOther)
{
    const struct {
        qint64 receiver;
        bool accepted;
    } cases[] = {
        {3002, true},  // same class
        {2001, true},  // a teacher of the class
        {3003, false}, // a parent of another class
        {2002, false}, // a teacher of another class only
        {3003, true},  // the same parent once a friend
    };
    const auto client = signIn(3001, QStringLiteral("demo1234"));
    int clientId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiver);
        if (c.receiver == 3003 && c.accepted) {
            ensureAddressBookSchema(store.database());
            store.database().exec("INSERT INTO friendships (owner, friend_id) VALUES (3003, 3001)");
        }
        const QString text = QStringLiteral("你好%1").arg(++clientId);
        client->send(textRequest(clientId, c.receiver, text));
        std::optional<QEVMessagePacket> reply = client->next();
        while (reply && reply->readShort() != 0x2102)
            reply = client->next();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readShort(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(reply->readUTF8String(), QStringLiteral("没有权限"));
        }
        EXPECT_EQ(stored(text), c.accepted ? 1 : 0);
    }
}

// A message to a saved group (receiver type 2) reaches the members its owner saved, in the group's
// session; a group of someone else, or none, reaches nobody.
TEST_F(DevChatCommandsTest, SavedGroupMessagesReachTheOwnersMembers)
{
    auto owner = signIn(3001, QStringLiteral("demo1234"));
    auto first = signIn(3002, QStringLiteral("parent3002"));
    auto second = signIn(3003, QStringLiteral("parent3003"));
    QEVMessagePacket create = RawClient::request(0x1225);
    create.appendUTF8String(QStringLiteral("周末活动"));
    // Entries of the owner's book, plus an unknown entry and one of another user's book.
    const QList<qint64> entries = {contactRelationId(3001, 3002), 0,
                                   contactRelationId(3002, 2001), contactRelationId(3001, 3003)};
    create.appendInt(qint32(entries.size()));
    for (const qint64 entry : entries)
        create.appendLong(entry);
    owner->send(create);
    auto created = expect(*owner, 0x1226);
    ASSERT_TRUE(created);
    const qint64 groupId = created->readLong();

    const auto toGroup = [](qint64 clientId, qint64 group) {
        QEVMessagePacket typed = RawClient::request(0x2101);
        typed.appendLong(clientId);
        typed.appendByte(2);
        typed.appendShort(1);
        typed.appendLong(group);
        typed.appendInt(1);
        const QByteArray bytes = QStringLiteral("周六见").toUtf8();
        typed.appendInt(qint32(bytes.size()));
        typed.appendData(bytes);
        typed.appendInt(2);
        typed.appendByte(0);
        return typed;
    };
    owner->send(toGroup(5, groupId));
    auto reply = expect(*owner, 0x2102);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readLong(), 5);
    reply->readLong();
    EXPECT_EQ(reply->readByte(), 2);
    EXPECT_EQ(reply->readLong(), groupId);
    ASSERT_EQ(reply->readShort(), 2);
    EXPECT_EQ(reply->readLong(), 3002);
    reply->readLong();
    EXPECT_EQ(reply->readLong(), 3003);
    for (RawClient* member : {first.get(), second.get()}) {
        auto push = expect(*member, 0x2103);
        ASSERT_TRUE(push);
        push->readLong();
        const QList<Record> records = readRecords(*push);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.at(0).sender, 3001);
        EXPECT_EQ(records.at(0).sessionType, 2);
        EXPECT_EQ(records.at(0).text, QStringLiteral("周六见"));
    }

    for (const qint64 group : {groupId, groupId + 99}) {
        first->send(toGroup(6, group));
        auto refused = first->next();
        while (refused && refused->readShort() != 0x2102)
            refused = first->next();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->readShort(), 2);
        EXPECT_EQ(refused->readUTF8String(), QStringLiteral("没有可以接收的联系人"));
    }
}

// Pictures and voices are kept by the service: the sender is answered with their addresses (a
// picture as thumbnail "#" full size), the receiver's copy carries them, and the HTTP side serves
// the bytes sent. The address is the only key to them: its name holds 128 random bits, unrelated
// to the message, and nothing else is served or listed.
TEST_F(DevChatCommandsTest, SentPicturesAndVoicesAreKeptAndServedByAddress)
{
    DevHttpService http{DevHttpService::Options{}};
    http.setMediaSource([this](const QString& name) { return chatMedia(store, name); });
    ASSERT_NE(http.listen(0), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    service.setHttpBase(base);
    auto sender = signIn(3001, QStringLiteral("demo1234"));
    auto receiver = signIn(3002, QStringLiteral("parent3002"));

    QNetworkAccessManager network;
    const auto fetch = [&](const QString& address) -> std::optional<QByteArray> {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return std::nullopt;
        return reply->readAll();
    };
    struct Case {
        qint32 kind;
        QString suffix;
        QByteArray bytes;
        int addresses;
    };
    const QList<Case> cases{{2, QStringLiteral("webp"), QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), 2},
                            {4, QStringLiteral("amr"), QByteArray("#!AMR\n") + QByteArray(32, 'v'),
                             1}};
    qint64 clientId = 500;
    QSet<QString> names;
    QStringList guessed{QStringLiteral("/media/"), QStringLiteral("/media/..%2Fsecret")};
    for (const Case& c : cases) {
        QEVMessagePacket request = RawClient::request(0x2101);
        request.appendLong(++clientId);
        request.appendByte(0);
        request.appendShort(1);
        request.appendLong(3002);
        request.appendInt(c.kind);
        request.appendUTF8String(c.suffix);
        if (c.kind & 4)
            request.appendInt(3);
        request.appendInt(qint32(c.bytes.size()));
        request.appendData(c.bytes);
        request.appendInt(2);
        request.appendByte(0);
        sender->send(request);

        auto reply = expect(*sender, 0x2102);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readLong(), clientId);
        const qint64 messageId = reply->readLong();
        reply->readByte();
        reply->readLong();
        for (int n = reply->readShort(); n > 0; --n) {
            reply->readLong();
            reply->readLong();
        }
        reply->readLong();
        const QString content = QString::fromUtf8(reply->readData(reply->readInt()));
        const QStringList addresses = content.split(QLatin1Char('#'));
        ASSERT_EQ(addresses.size(), c.addresses) << qPrintable(content);
        static const QRegularExpression unguessable(
            QStringLiteral("^/media/([0-9a-f]{32})(_t)?\\.(webp|amr)$"));
        for (const QString& address : addresses) {
            const QRegularExpressionMatch name = unguessable.match(address.mid(base.size()));
            EXPECT_TRUE(address.startsWith(base) && name.hasMatch()) << qPrintable(address);
            names << name.captured(1);
            EXPECT_EQ(fetch(address), c.bytes) << qPrintable(address);
        }
        guessed << QStringLiteral("/media/p%1.webp").arg(messageId)
                << QStringLiteral("/media/v%1.amr").arg(messageId);

        auto push = expect(*receiver, 0x2103);
        ASSERT_TRUE(push);
        push->readLong();
        const QList<Record> records = readRecords(*push);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.at(0).text, content);
    }
    EXPECT_EQ(names.size(), 2); // one name for the picture and its thumbnail, one for the voice
    for (const QString& path : guessed)
        EXPECT_FALSE(fetch(base + path)) << qPrintable(path);
}

// Notices, homework and flowers stay tips: every member of the class gets them, and the history
// pages of a kind (30 for the flowers and leaves) bring them newest first.
TEST_F(DevChatCommandsTest, TipsReachEveryClassMemberAndPageByKind)
{
    auto teacher = signIn(2001, QStringLiteral("teacher2001"));
    auto parent = signIn(3001, QStringLiteral("demo1234"));
    auto otherParent = signIn(3002, QStringLiteral("parent3002"));
    QEVMessagePacket tip = RawClient::request(0x2101);
    tip.appendLong(5);
    tip.appendByte(1); // the ids are classes
    tip.appendShort(1);
    tip.appendLong(101);
    tip.appendInt(1);
    const QByteArray text = QStringLiteral("王芳发了作业:预习第六课").toUtf8();
    tip.appendInt(qint32(text.size()));
    tip.appendData(text);
    tip.appendInt(1);
    tip.appendByte(40);
    teacher->send(tip);
    auto accepted = expect(*teacher, 0x2102);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->readLong(), 5);

    qint64 pushedId = 0;
    for (RawClient* client : {parent.get(), otherParent.get()}) {
        auto push = expect(*client, 0x2103);
        ASSERT_TRUE(push);
        push->readLong();
        const QList<Record> records = readRecords(*push);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.at(0).sessionType, 40);
        EXPECT_EQ(records.at(0).sender, 2001);
        if (client == parent.get())
            pushedId = records.at(0).id;
    }

    const auto page = [&](qint8 kind, qint64 beforeMs) {
        QEVMessagePacket request = RawClient::request(0x2112);
        request.appendByte(kind);
        request.appendInt(-1);
        request.appendLong(beforeMs);
        request.appendByte(0);
        request.appendByte(10);
        parent->send(request);
        auto reply = expect(*parent, 0x2113);
        EXPECT_TRUE(reply);
        if (!reply)
            return QList<Record>();
        EXPECT_EQ(reply->readByte(), kind);
        EXPECT_EQ(reply->readInt(), -1);
        return readRecords(*reply);
    };
    const QList<Record> homework = page(40, 0);
    ASSERT_EQ(homework.size(), 4); // three seeded, one sent now
    EXPECT_EQ(homework.at(0).id, pushedId);
    for (const Record& r : homework)
        EXPECT_EQ(r.sessionType, 40);
    // At or before the given time, newest first.
    const QList<Record> older = page(40, homework.at(1).timeMs);
    ASSERT_EQ(older.size(), 3);
    EXPECT_EQ(older.at(0).id, homework.at(1).id);

    const QList<Record> performance = page(30, 0);
    QList<int> kinds;
    for (const Record& r : performance)
        kinds << r.sessionType;
    EXPECT_EQ(kinds, (QList<int>{31, 32, 31}));
    EXPECT_EQ(page(20, 0).size(), 3);
}

// What a user deleted stays out of her history pages: a received copy and an own message by
// their ids (the other side still sees them), a whole session up to the time of its deletion;
// a message sent after that is its history again. Told to leave the index unused, the service
// answers every page with index 0.
TEST_F(DevChatCommandsTest, HistoryPagesLeaveOutWhatTheUserDeleted)
{
    auto sender = signIn(3001, QStringLiteral("demo1234"));
    auto receiver = signIn(3002, QStringLiteral("parent3002"));
    // A second apart: a page asks for what came before its oldest message's time.
    QEVClock::setNowForTesting(QDateTime::currentDateTime().addSecs(60));
    const auto realClock = qScopeGuard([] { QEVClock::setNowForTesting(std::nullopt); });
    struct Sent {
        qint64 messageId = 0;
        qint64 copyId = 0;
    };
    const auto send = [&](int clientId, const QString& text) {
        QEVClock::advanceForTesting(1000);
        sender->send(textRequest(clientId, 3002, text));
        auto reply = expect(*sender, 0x2102);
        Sent sent;
        if (!reply)
            return sent;
        reply->readLong();
        sent.messageId = reply->readLong();
        reply->readByte();
        reply->readLong();
        reply->readShort();
        reply->readLong();
        sent.copyId = reply->readLong();
        return sent;
    };
    const Sent first = send(1, QStringLiteral("第一条"));
    const Sent second = send(2, QStringLiteral("第二条"));
    send(3, QStringLiteral("第三条"));
    const auto texts = [](RawClient& client, qint32 asked = 0, qint32* index = nullptr) {
        QEVMessagePacket request = RawClient::request(0x2112);
        request.appendByte(asked < 0 ? 40 : 0);
        request.appendInt(asked);
        request.appendLong(0);
        request.appendByte(0);
        request.appendByte(10);
        client.send(request);
        auto page = expect(client, 0x2113);
        QStringList shown;
        if (!page)
            return shown;
        page->readByte();
        const qint32 answered = page->readInt();
        if (index)
            *index = answered;
        for (const Record& r : readRecords(*page))
            shown << r.text;
        return shown;
    };
    const auto remove = [](RawClient& client, const QList<qint64>& own,
                           const QList<qint64>& received, bool session) {
        QEVMessagePacket request = RawClient::request(0x211B);
        for (const QList<qint64>* ids : {&own, &received}) {
            request.appendInt(qint32(ids->size()));
            for (const qint64 id : *ids)
                request.appendLong(id);
        }
        request.appendInt(session ? 1 : 0);
        if (session) {
            request.appendByte(0);
            request.appendLong(0);
        }
        client.send(request);
        EXPECT_TRUE(expect(client, 0x211C));
    };
    const QStringList all = texts(*receiver);
    ASSERT_EQ(all.mid(0, 3),
              (QStringList{QStringLiteral("第三条"), QStringLiteral("第二条"),
                           QStringLiteral("第一条")}));

    remove(*receiver, {}, {second.copyId}, false);
    remove(*sender, {first.messageId}, {}, false);
    QStringList withoutSecond = all;
    withoutSecond.removeAll(QStringLiteral("第二条"));
    EXPECT_EQ(texts(*receiver), withoutSecond);
    QStringList withoutFirst = all;
    withoutFirst.removeAll(QStringLiteral("第一条"));
    EXPECT_EQ(texts(*sender), withoutFirst);

    remove(*receiver, {}, {}, true);
    EXPECT_EQ(texts(*receiver), QStringList());
    send(4, QStringLiteral("第四条"));
    EXPECT_EQ(texts(*receiver), QStringList{QStringLiteral("第四条")});
    EXPECT_EQ(texts(*sender).size(), withoutFirst.size() + 1);

    // The homework list's page is asked with index -1.
    service.faults().historyIndexZero = true;
    qint32 index = -1;
    texts(*receiver, -1, &index);
    EXPECT_EQ(index, 0);
}
