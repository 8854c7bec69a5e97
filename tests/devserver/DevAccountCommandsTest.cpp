/*
 * Drives the account commands through a raw client connection: version check, activation, login,
 * heartbeat and logout, then a login cut short, and last the loading of bad fixtures straight into
 * a store. The service, its port and its store come from the base fixture. Each reply is read
 * front to back with a moving cursor, command first and result code second, so the order of the
 * reads is the packet layout under test and a value nobody checks must still be read.
 */
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "foundation/FalenConfig.h"
#include "devserver/DevRawClient.h"
#include "devserver/DevServiceTest.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace falen::devserver;
using namespace falen::devserver::test;

namespace {

class DevAccountCommandsTest : public DevServiceTest { };

QEVMessagePacket activationRequest(const QString& phone, const QString& password)
{
    QEVMessagePacket packet = RawClient::request(0x1201);
    packet.appendUTF8String(phone);
    packet.appendUTF8String(password);
    packet.appendInt(0x02020001);
    return packet;
}

} // namespace

TEST_F(DevAccountCommandsTest, VersionCheckAndActivation)
{
    // The web-tab addresses point at the HTTP side wherever it listens at this start.
    service.setHttpBase(QStringLiteral("http://127.0.0.1:45678"));
    RawClient client(port);
    QEVMessagePacket check = RawClient::request(0x1249);
    check.appendInt(0x02020001);
    check.appendUTF8String(QStringLiteral("1.0.0"));
    client.send(check);
    std::optional<QEVMessagePacket> reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readShort(), 0x1250);
    EXPECT_EQ(reply->readShort(), 0);
    EXPECT_EQ(reply->readByte(), 0);
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("http://127.0.0.1:45678/app"));
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("http://127.0.0.1:45678/px"));

    // A refusal carries result 1 and a message in place of the account fields. The connection
    // stays usable, as the next activation goes out on the same client.
    client.send(activationRequest(QStringLiteral("13900000001"), QStringLiteral("nope")));
    reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readShort(), 0x1202);
    EXPECT_EQ(reply->readShort(), 1);
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("手机号或密码错误"));

    client.send(activationRequest(QStringLiteral("13900000001"), QStringLiteral("demo1234")));
    reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readShort(), 0x1202);
    // Asserted, not just expected: after any other result the body is not the account record, and
    // the reads below would misread it.
    ASSERT_EQ(reply->readShort(), 0);
    EXPECT_EQ(reply->readLong(), 3001);
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("李明"));
    // These two values are not checked, but reading them brings the cursor to the sex byte.
    reply->readInt();
    reply->readInt();
    EXPECT_EQ(reply->readByte(), 2); // sex
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("天天向上"));
    reply->readUTF8String();
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("1988-09-01"));
    EXPECT_EQ(reply->readByte(), 2); // parent
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("李明"));
    EXPECT_EQ(reply->readByte(), 1);
    // The count of class names that follow. With a count other than 1 the single name read below
    // would leave every later field out of step, so the test stops here.
    ASSERT_EQ(reply->readInt(), 1);
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("一年级(1)班"));
    EXPECT_EQ(reply->readInt(), 0); // favourites
    EXPECT_EQ(reply->readUTF8String(), QStringLiteral("奥维亚"));
    EXPECT_EQ(reply->readByte(), 0);
    EXPECT_THROW(reply->readLong(), QEVPacketRangeError); // only padding is left
}

TEST_F(DevAccountCommandsTest, LoginHeartbeatLogout)
{
    RawClient client(port);
    client.send(loginRequest(3001, QStringLiteral("bad"), QStringLiteral("DEV-A")));
    std::optional<QEVMessagePacket> reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readShort(), 0x1102);
    EXPECT_EQ(reply->readShort(), 1);

    // The first sign-in of a device asks for the whole address book; the next one does not.
    for (const bool first : {true, false}) {
        // Both rounds use the same connection and device. The refused login above must not count
        // as a sign-in: round one still expects an empty last device and a first synchronisation
        // of 1, round two expects DEV-A and 0.
        client.send(loginRequest(3001, QStringLiteral("demo1234"), QStringLiteral("DEV-A")));
        reply = client.next();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readShort(), 0x1102);
        ASSERT_EQ(reply->readShort(), 0);
        EXPECT_EQ(reply->readLong(), 3001);
        reply->readInt();
        reply->readInt();
        reply->readByte();
        reply->readByte();
        EXPECT_EQ(reply->readUTF8String(), first ? QStringLiteral("") : QStringLiteral("DEV-A"));
        reply->readLong();
        EXPECT_EQ(reply->readByte(), 1);
        EXPECT_EQ(reply->readInt(), 2); // relation
        EXPECT_EQ(reply->readByte(), first ? 1 : 0);
    }

    // Heartbeats get no reply, so the next packet read must already be the logout's 0x1104.
    client.send(RawClient::request(0x0105));
    client.send(RawClient::request(0x0105));
    client.send(RawClient::request(0x1103));
    reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readShort(), 0x1104);
    EXPECT_EQ(reply->readShort(), 0);
    // The newest session comes first, since the loop above signed in twice. It should hold both
    // heartbeats and a logout time; waiting for the logout reply ensures these are written before
    // the query.
    SQLite::Statement q(store.database(),
                        "SELECT heartbeats, logged_out_ms IS NOT NULL FROM sessions ORDER BY id DESC");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    EXPECT_EQ(q.getColumn(1).getInt(), 1);
}

TEST_F(DevAccountCommandsTest, ShortRequestsAreRefusedAndTheConnectionStays)
{
    RawClient client(port);
    QEVMessagePacket cut = RawClient::request(0x1101);
    cut.appendLong(3001);
    cut.appendShort(40); // a password text that never comes
    client.send(cut);
    // Sent without waiting for the first answer, so the replies must come in request order: 1 for
    // the cut login, then 0 for this one.
    client.send(loginRequest(3001, QStringLiteral("demo1234"), QStringLiteral("DEV-B")));
    for (const qint16 result : {1, 0}) {
        std::optional<QEVMessagePacket> reply = client.next();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->readShort(), 0x1102);
        EXPECT_EQ(reply->readShort(), result);
    }
}

TEST(DevStoreTest, BadFixturesWriteNothing)
{
    const QJsonObject school{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("S")}};
    // Refers to class 7, which only the third case defines.
    const QJsonObject parent{{QStringLiteral("id"), 5}, {QStringLiteral("phone"), QStringLiteral("1")},
                             {QStringLiteral("password"), QStringLiteral("p")},
                             {QStringLiteral("classes"), QJsonArray{7}}};
    // Each case fails for a different reason. In the last one the first parent is valid and only
    // the second repeats id 5, so finding no users shows that a failure part-way keeps nothing of
    // what came before it.
    const QJsonObject cases[] = {
        QJsonObject{},
        QJsonObject{{QStringLiteral("school"), school},
                    {QStringLiteral("parents"), QJsonArray{parent}}}, // unknown class
        QJsonObject{{QStringLiteral("school"), school},
                    {QStringLiteral("classes"), QJsonArray{QJsonObject{{QStringLiteral("id"), 7}}}},
                    {QStringLiteral("parents"), QJsonArray{parent, parent}}}, // same id twice
    };
    for (const QJsonObject& fixture : cases) {
        // A new store for each case, so the user count reflects this fixture alone.
        DevStore store{QString()};
        QString error;
        EXPECT_FALSE(store.seedFromFixture(fixture, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("fixture: "))) << qPrintable(error);
        EXPECT_EQ(store.database().execAndGet("SELECT COUNT(*) FROM users").getInt(), 0);
    }
}
