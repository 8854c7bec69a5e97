/*
 * Checks which page addresses get the signed-in user's token appended, and that the token reads
 * back to that user's id and phone number. The calls under test take only a URL, so their answers
 * rest on the shared configuration and settings that the fixture fills first.
 */
#include "model/QEVWebToken.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"
#include "model/QEVSetting.h"

#include <gtest/gtest.h>

namespace {

class WebTokenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        FalenConfig& config = FalenConfig::instance();
        config.set(QStringLiteral("web/portalBase"), QStringLiteral("http://portal.falen.test"));
        config.set(QStringLiteral("server/httpBase"), QStringLiteral("http://127.0.0.1:18080"));
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserId(3001);
        setting->setPhoneNumber(QStringLiteral("13800000001"));
        setting->setProvince(QStringLiteral("奥维亚"));
    }
    void TearDown() override
    {
        // SetUp resets only the configuration, so this reset keeps the user and the portal
        // addresses set in a test body from reaching the next test.
        QEVSetting::resetForTesting();
        FalenConfig::resetForTesting();
    }
    static QString tokenOf(const QUrl& url)
    {
        const QString text = url.toString(QUrl::FullyEncoded);
        const qsizetype at = text.indexOf(QStringLiteral("/sid/"));
        // The marker is five characters long, so "/a?b=1/sid/XYZ" gives "XYZ"; a URL without it
        // gives an empty string.
        return at < 0 ? QString() : text.mid(at + 5);
    }
};

} // namespace

TEST_F(WebTokenTest, OnlyTheServicesOwnPagesGetTheToken)
{
    const QString key = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
    const QUrl portal = QEVWebToken::urlWithUserToken(QUrl(QStringLiteral("http://portal.falen.test/a?b=1")));
    // The token goes after the whole address, query included, so "/sid/" follows "b=1" instead of
    // the path "/a".
    EXPECT_TRUE(portal.toString().startsWith(QStringLiteral("http://portal.falen.test/a?b=1/sid/")));
    const std::optional<QJsonObject> user = QEVUserToken::read(tokenOf(portal), key);
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->value(QStringLiteral("uid")).toInteger(), 3001);
    EXPECT_EQ(user->value(QStringLiteral("mobile")).toString(), QStringLiteral("13800000001"));

    EXPECT_FALSE(tokenOf(QEVWebToken::urlWithUserToken(QUrl(QStringLiteral("http://127.0.0.1:18080/ad/page")))).isEmpty());
    // A page elsewhere, another port of the same machine, or another scheme: unchanged.
    for (const char* other : {"http://news.example.org/story", "http://127.0.0.1:9/x",
                              "file:///etc/passwd", "falen://x"}) {
        const QUrl url(QString::fromLatin1(other));
        EXPECT_EQ(QEVWebToken::urlWithUserToken(url), url) << other;
    }

    // The portals the version check names count as the service's.
    EXPECT_FALSE(QEVWebToken::isServiceAddress(QUrl(QStringLiteral("https://act.falen.test/x"))));
    // The act address was refused just before this call and is accepted after it, so the settings
    // are consulted on each check. The paths differ, "/apps/actlist" against "/x", and the address
    // still matches.
    QEVSetting::sharedSetting()->setAppURL(QStringLiteral("https://act.falen.test/apps/actlist"));
    QEVSetting::sharedSetting()->setPxURL(QStringLiteral("http://res.falen.test/index"));
    EXPECT_TRUE(QEVWebToken::isServiceAddress(QUrl(QStringLiteral("https://act.falen.test/x"))));
    EXPECT_TRUE(QEVWebToken::isServiceAddress(QUrl(QStringLiteral("http://res.falen.test/y"))));
}
