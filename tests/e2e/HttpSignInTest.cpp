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

// The local service signs in the fixture's parents over HTTP on its own port, and refuses the
// rest as the real service does.
TEST(HttpSignInTest, FixtureParentSignsInOverHttp)
{
    FalenConfig::resetForTesting();
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ASSERT_NE(server.httpPort(), 0);
    ASSERT_NE(server.partnerPort(), 0);
    server.configureClient();

    // The service's answer to each sign-in: a teacher's account with its own password is no
    // parent's, and is refused whatever role the client asks for.
    const struct {
        const char* phone;
        int role;
        const char* password;
        int code;
        const char* message;
    } cases[] = {
        {"13900000001", 2, "demo1234", 0, ""},
        {"13900000001", 2, "demo12345", 200002, "密码错误，请找回密码后再登录"},
        {"13800000001", 2, "teacher2001", 200003, "该帐号不是家长帐号，请使用家长的手机号码登录"},
        {"13800000001", 1, "teacher2001", 100002, "参数错误"},
        {"13700000000", 2, "demo1234", 200001, "该手机号码尚未开通Falen业务"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        const auto reply = QEVHttpEngine::parseLoginReply(call([&c](auto done, auto fail) {
            QEVHttpEngine::loginWithMoblie(QString::fromLatin1(c.phone), c.role,
                                           QString::fromLatin1(c.password), done, fail);
        }));
        EXPECT_EQ(reply.ok, c.code == 0) << qPrintable(reply.message);
        EXPECT_EQ(reply.errorCode, c.code);
        EXPECT_EQ(reply.message, QString::fromUtf8(c.message));
        if (c.code == 0) {
            EXPECT_EQ(reply.city, QStringLiteral("奥维亚市"));
        }
    }

    const QJsonObject points = QJsonDocument::fromJson(call([](auto done, auto fail) {
                                   QEVHttpEngine::getMyScoresWithMobile(
                                       QStringLiteral("13900000001"), 2, done, fail);
                               })).object();
    EXPECT_EQ(points.value(QStringLiteral("markNum")).toString(), QStringLiteral("120"));
    QEVHttpEngine::resetForTesting();
    FalenConfig::resetForTesting();
}
