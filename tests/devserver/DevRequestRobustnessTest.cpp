// Random request bodies to every request code of the local service's ranges: the service must
// survive them all and keep answering on the same connection.
#include "devserver/DevRawClient.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/ChatCommands.h"
#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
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

} // namespace

TEST(DevRequestRobustnessTest, RandomRequestsLeaveTheServiceAnswering) {
    FalenConfig::resetForTesting();
    QString error;
    const auto fixture = DevStore::readFixture(falen::test::schoolFixturePath(), &error);
    ASSERT_TRUE(fixture) << qPrintable(error);
    DevStore store{QString()};
    ASSERT_TRUE(store.seedFromFixture(*fixture, &error)) << qPrintable(error);
    ASSERT_TRUE(seedChatFromFixture(store, *fixture, &error)) << qPrintable(error);
    DevTcpService service{store};
    const quint16 port = service.listen(0);
    ASSERT_NE(port, 0);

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
