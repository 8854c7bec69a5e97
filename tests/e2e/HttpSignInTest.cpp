#include "network/QEVHttpEngine.h"

#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One HTTP call against the running local service; the body, or empty on a transport error.
template <typename Call>
QByteArray call(Call start)
{
    bool done = false;
    QByteArray body;
    start([&](const QByteArray& reply) { body = reply, done = true; },
          [&](const QEVHttpError&) { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return body;
}

} // namespace

// The local service signs in the fixture's accounts over HTTP on its own port.
TEST(HttpSignInTest, FixtureParentSignsInOverHttp)
{
    FalenConfig::resetForTesting();
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ASSERT_NE(server.httpPort(), 0);
    ASSERT_NE(server.partnerPort(), 0);
    server.configureClient();

    const auto accepted = QEVHttpEngine::parseLoginReply(call([](auto done, auto fail) {
        QEVHttpEngine::loginWithMoblie(QStringLiteral("13900000001"), 2,
                                       QStringLiteral("demo1234"), done, fail);
    }));
    EXPECT_TRUE(accepted.ok) << qPrintable(accepted.message);
    EXPECT_EQ(accepted.city, QStringLiteral("奥维亚市"));

    const auto refused = QEVHttpEngine::parseLoginReply(call([](auto done, auto fail) {
        QEVHttpEngine::loginWithMoblie(QStringLiteral("13900000001"), 2,
                                       QStringLiteral("demo12345"), done, fail);
    }));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.errorCode, 200002);

    const QJsonObject points = QJsonDocument::fromJson(call([](auto done, auto fail) {
                                   QEVHttpEngine::getMyScoresWithMobile(
                                       QStringLiteral("13900000001"), 2, done, fail);
                               })).object();
    EXPECT_EQ(points.value(QStringLiteral("markNum")).toString(), QStringLiteral("120"));
    QEVHttpEngine::resetForTesting();
    FalenConfig::resetForTesting();
}
