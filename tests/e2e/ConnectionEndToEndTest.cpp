// The client's connection against the local service: version check, login, heartbeats, logout.
#include "connection/QEVConnectionAccount.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVSignInChain.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "network/QEVNetworkMonitor.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct SessionRow {
    int heartbeats = -1;
    bool loggedOut = false;
};

// What the local service recorded of the newest session of a user.
std::optional<SessionRow> newestSession(const falen::test::DevServer& server, qint64 userId)
{
    // A database that cannot be opened or read yields the same empty result as a user without a
    // session, so callers cannot tell the two apart.
    try {
        // Opened afresh on each call and read-only, so polling sees what the service has written
        // by then and never alters it.
        SQLite::Database db(QDir(server.dataDirectory())
                                .filePath(QStringLiteral("devserver.sqlite"))
                                .toStdString(),
                            SQLite::OPEN_READONLY);
        // The highest id counts as newest. IS NOT NULL turns the logout time into 0 or 1, so it
        // reads as an int whatever its size.
        SQLite::Statement q(db, "SELECT heartbeats, logged_out_ms IS NOT NULL FROM sessions "
                                "WHERE user_id = ? ORDER BY id DESC LIMIT 1");
        q.bind(1, std::int64_t(userId));
        if (!q.executeStep())
            return std::nullopt;
        return SessionRow{q.getColumn(0).getInt(), q.getColumn(1).getInt() != 0};
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
}

} // namespace

TEST(ConnectionEndToEndTest, VersionCheckLoginHeartbeatsLogout)
{
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    // Reset before configureClient(), so that the settings it makes for this server stay in place.
    FalenConfig::resetForTesting();
    server.configureClient();
    QEVNotificationCenter::resetForTesting();
    QEVHeartBeatService::resetForTesting();
    QEVMessageHandler::resetForTesting();
    QEVNetworkMonitor::setReachableForTesting(true);

    // Heartbeat ticks follow this timeline and come only with advance(), while the service's
    // replies arrive in real time and are awaited with qWaitFor.
    QEVManualTimeline timeline;
    auto account = std::make_shared<QEVPlainConnectionAccount>();
    account->setUserId(3001);
    account->setPassword(QStringLiteral("demo1234"));
    account->setIsAutoLogin(true);
    QEVMessageHandler* handler = QEVMessageHandler::handler();
    handler->setAccount(account);
    QList<qint16> replies;
    QObject::connect(handler, &QEVMessageHandler::packetProcessed, handler,
                     [&](qint16 command) { replies << command; });
    QEVHeartBeatService::service()->startHearBeat();

    handler->connectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() >= 2; }));
    // Replies are kept in order of arrival, so equality also shows that the version check was
    // answered before the login.
    EXPECT_EQ(replies, (QList<qint16>{0x1250, 0x1102}));
    ASSERT_TRUE(newestSession(server, 3001)) << "the service did not accept the login";

    // Ticks every 5 s; the heartbeat goes out on every second one, starting with the first.
    for (int tick = 0; tick < 3; ++tick) {
        // Ticks fall at 5, 10 and 15 s; the first and third send, which makes the 2 heartbeats
        // expected below.
        timeline.advance(5000);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestSession(server, 3001)->heartbeats == 2; }));

    // Created before logout() so that no notification it causes is missed.
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    handler->signIn().logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1104); }));
    // Replies of the post-login chain may still arrive around the logout reply.
    const bool loggedOutPosted = std::any_of(posted.cbegin(), posted.cend(), [](const auto& args) {
        return args.at(0).toString() == QLatin1String(QEVNotifyLogout);
    });
    EXPECT_TRUE(loggedOutPosted);
    EXPECT_TRUE(newestSession(server, 3001)->loggedOut);
    // Logging out ends the session on the service but leaves the connection open.
    EXPECT_TRUE(handler->isConnected());

    // These objects are shared across the process, so state left here would reach the next test;
    // std::nullopt lifts the forced reachability.
    QEVMessageHandler::resetForTesting();
    QEVHeartBeatService::resetForTesting();
    QEVNetworkMonitor::setReachableForTesting(std::nullopt);
    FalenConfig::resetForTesting();
}
