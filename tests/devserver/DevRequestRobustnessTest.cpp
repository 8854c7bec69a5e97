// Random request bodies to every request code of the local service's ranges: the service must
// survive them all and keep answering on the same connection.
#include "devserver/DevRawClient.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/ChatCommands.h"
#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace falen::devserver;
using namespace falen::devserver::test;

namespace {

constexpr qint16 kLogin = 0x1101;
constexpr qint16 kLogout = 0x1103;
constexpr qint16 kVersionCheck = 0x1249;

QByteArray randomBody(QRandomGenerator& random) {
    QEVMessagePacket body;
    const int fields = random.bounded(20);
    for (int i = 0; i < fields; ++i) {
        switch (random.bounded(5)) {
        case 0:
            body.appendByte(random.bounded(-2, 5));
            break;
        case 1:
            body.appendShort(random.bounded(-1, 30));
            break;
        case 2:
            body.appendInt(random.bounded(-1, 4));
            break;
        case 3:
            body.appendLong(random.bounded(2) ? 3002 : qint64(random.generate64()));
            break;
        default:
            for (int n = random.bounded(20); n > 0; --n)
                body.appendByte(random.bounded(256));
            break;
        }
    }
    return body.data();
}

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

struct QuietLog {
    QuietLog() {
        QLoggingCategory::setFilterRules(
            QStringLiteral("falen.debug=false\nfalen.info=false\nfalen.warning=false"));
    }
    ~QuietLog() { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

TEST(DevRequestRobustnessTest, RandomRequestsLeaveTheServiceAnswering) {
    FalenConfig::resetForTesting();
    QString error;
    const auto fixture = DevStore::readFixture(falen::test::demoFixturePath(), &error);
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
    const QuietLog quiet;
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
                request.appendData(randomBody(random));
                client.send(request);
            }
        }
        ASSERT_TRUE(answersAfterAll(client)) << "after the requests 0x" << std::hex << high << "xx";
    }
}
