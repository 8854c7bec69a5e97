// Requests the local service cannot take: random bodies to every request code of its ranges,
// which it must survive while answering on the same connection, and bodies cut short or
// followed by more bytes, which it refuses as a strict server does.
#include "devserver/DevRawClient.h"
#include "devserver/DevServiceTest.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/ChatCommands.h"
#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace falen::devserver;
using namespace falen::devserver::test;

namespace {

constexpr qint16 kLogin = 0x1101;
constexpr qint16 kLogout = 0x1103;
constexpr qint16 kVersionCheck = 0x1249;

// Waits for the reply of a version check sent after everything else: requests on one connection
// are answered in order, so every earlier request has been handled by then.
bool answersAfterAll(RawClient& client) {
    QEVMessagePacket check = RawClient::request(kVersionCheck);
    check.appendInt(1);
    check.appendUTF8String(QStringLiteral("1.0.0"));
    client.send(check);
    for (int i = 0; i < 5000; ++i) {
        std::optional<QEVMessagePacket> packet = client.next();
        if (!packet)
            return false;
        if (packet->readShort() == 0x1250)
            return true;
    }
    return false;
}

class DevRequestRobustnessTest : public DevServiceTest {
protected:
    DevRequestRobustnessTest() : DevServiceTest(kChat) { }
};

} // namespace

TEST_F(DevRequestRobustnessTest, RandomRequestsLeaveTheServiceAnswering) {
    RawClient client(port);
    client.send(loginRequest(3001, QStringLiteral("demo1234"), QStringLiteral("DEV-FUZZ")));
    // Thousands of refused requests: keep the test log readable.
    const falen::test::QuietFalenLog quiet;
    QRandomGenerator random(20261214);
    const int ranges[] = {0x01, 0x11, 0x12, 0x21, 0x41, 0x61, 0x71};
    for (const int high : ranges) {
        for (int low = 0; low < 0x100; ++low) {
            const qint16 command = qint16((high << 8) | low);
            // Signing out or in again would only end the signed-in paths early.
            if (command == kLogin || command == kLogout)
                continue;
            for (int round = 0; round < 3; ++round) {
                QEVMessagePacket request = RawClient::request(command);
                request.appendData(falen::test::randomWireBody(random));
                client.send(request);
            }
        }
        ASSERT_TRUE(answersAfterAll(client)) << "after the requests 0x" << std::hex << high << "xx";
    }
}

// A request whose body is cut short, or followed by more bytes, is answered with the failure of
// its command and changes nothing; so is a login of another protocol version. The connection
// goes on answering.
TEST_F(DevRequestRobustnessTest, MalformedRequestsAreRefusedWithTheFailureOfTheirCommand) {
    const falen::test::QuietFalenLog quiet;
    const auto login = [](qint32 version, int strings, bool extra) {
        QEVMessagePacket packet = RawClient::request(kLogin);
        packet.appendLong(3001);
        packet.appendUTF8String(QStringLiteral("demo1234"));
        packet.appendInt(version);
        for (int i = 0; i < strings; ++i)
            packet.appendUTF8String(i == 0 ? QStringLiteral("DEV-STRICT") : QStringLiteral("x"));
        if (extra)
            packet.appendByte(0);
        return packet;
    };
    const auto text = [](bool cut, bool extra) {
        QEVMessagePacket packet = textRequest(1, 3002, QStringLiteral("多出来的字节"));
        QByteArray bytes = packet.data();
        if (cut)
            bytes.chop(1); // the session type
        if (extra)
            bytes.append(4, '\0');
        return QEVMessagePacket(bytes);
    };
    const auto withBody = [](qint16 command, const QByteArray& body) {
        QEVMessagePacket packet = RawClient::request(command);
        packet.appendData(body);
        return packet;
    };
    const struct {
        const char* name;
        QEVMessagePacket request;
        qint16 reply;
        qint16 result;
    } cases[] = {
        {"login with four of its seven fields", login(0x02020001, 1, false), 0x1102, 1},
        {"login with a byte after its body", login(0x02020001, 4, true), 0x1102, 1},
        {"login of another protocol version", login(0x02020002, 4, false), 0x1102, 2},
        {"text without its session type", text(true, false), 0x2102, 1},
        {"text with bytes after its body", text(false, true), 0x2102, 1},
        {"address book with its type alone", withBody(0x1211, QByteArray(1, '\2')), 0x1212, 1},
        {"acknowledgement of two ids with one",
         withBody(0x1205, QByteArray::fromHex("00000002" "0000000000000bb9")), 0x1206, 1},
        {"silent filter without its value", withBody(0x2124, {}), 0x2124, 1},
        {"course table update with bytes after it",
         withBody(0x1129, QByteArray::fromHex("0000000000000065" "0002" "5b5d" "00")), 0x1130, 1},
    };
    const auto messages = [this] {
        SQLite::Statement q(store.database(), "SELECT COUNT(*) FROM chat_messages");
        q.executeStep();
        return q.getColumn(0).getInt64();
    };
    const qint64 stored = messages();
    const std::unique_ptr<RawClient> client =
        signedInClient(port, 3001, QStringLiteral("demo1234"));
    ASSERT_NE(client, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->send(c.request);
        std::optional<QEVMessagePacket> reply = client->next();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->readShort(), c.reply);
        EXPECT_EQ(reply->readShort(), c.result);
        EXPECT_FALSE(reply->readUTF8String().isEmpty());
        ASSERT_TRUE(answersAfterAll(*client));
    }
    // Nothing refused was sent on.
    EXPECT_EQ(messages(), stored);

    // A refused login signs nobody in.
    RawClient stranger(port);
    stranger.send(login(0x02020001, 1, false));
    std::optional<QEVMessagePacket> reply = stranger.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->readShort(), 0x1102);
    EXPECT_EQ(reply->readShort(), 1);
    EXPECT_EQ(service.sessionsOfUser(3001).size(), 1);

    // A command without a reply is refused without one; the connection stays.
    client->send(withBody(0x2106, QByteArray(9, '\1')));
    ASSERT_TRUE(answersAfterAll(*client));
}
