// The partner responder on a hand-driven clock against the local service's HTTP API: the
// authority request a second after the request, the answer a second after that and only when the
// service allowed it, the answer's type per partner, and the reply text.
#include "connection/QEVSupportAppHandler.h"

#include "devserver/http/DevHttpService.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "partner/QPHClientApi.h"
#include "partner/QPHResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using falen::devserver::DevHttpService;

namespace {

// Each id serves both as the app id registered with the service and as a URL scheme the recording
// opener accepts. kUnknown gets the same treatment, so when no answer goes to it, neither a
// refusal by the service nor a missing scheme explains that.
const QString kPhoto = QStringLiteral("qphfalenphoto001");
const QString kDemo = QStringLiteral("qphfalendemo0001");
const QString kUnknown = QStringLiteral("qphsomeother0001");
const QString kPartnerKey = QStringLiteral("partner-key");

// Two kinds of time meet here. The handler's delays move only when a test advances the timeline,
// while HTTP replies arrive in real time through the event loop, so tests alternate between
// advancing the clock and waiting.
class PartnerResponderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, configuration and the handler are process-wide, so whatever an earlier test
        // left in them is dropped before this one sets its own values.
        FalenConfig::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSupportAppHandler::resetForTesting();
        DevHttpService::Options options;
        for (const QString& id : {kPhoto, kDemo, kUnknown})
            options.apps.append(
                {id, kPartnerKey, QStringLiteral("https://apps.example/") + id, QString()});
        service = std::make_unique<DevHttpService>(options);
        // The port is known only once listening has begun, so the base address is configured after
        // this call. Zero counts as failure.
        ASSERT_NE(service->listen(), 0);
        FalenConfig::instance().set(QStringLiteral("server/httpBase"),
                                    QStringLiteral("http://127.0.0.1:%1").arg(service->port()));
        platform.urlOpener->schemes << kPhoto << kDemo << kUnknown;
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserId(3001);
        setting->setUserName(QStringLiteral("李明\"妈妈\\"));
        setting->setPhoneNumber(QStringLiteral("13800000000"));
        // The captured lines are also the signal authorityAnswered() waits for, not just material
        // for the privacy checks.
        QEVLog::setSinkForTesting([this](QtMsgType, const QString& line) { log << line; });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it goes first. Anything logged by the
        // resets below, or after the fixture is gone, must not reach it.
        QEVLog::setSinkForTesting({});
        QEVSupportAppHandler::resetForTesting();
        QEVHttpEngine::resetForTesting();
        QEVSetting::resetForTesting();
        FalenConfig::resetForTesting();
    }

    static QPHRequest request(const QString& appId, qint64 type = 1,
                              const QString& key = kPartnerKey)
    {
        QPHRequest r;
        r.type = type;
        r.appID = appId;
        r.appKey = key;
        r.qphAppID = QStringLiteral("cn.example.partner");
        return r;
    }
    // Waits until the service's answer to the authority request has been read.
    bool authorityAnswered()
    {
        // Searches the whole log, so a loop has to clear it before each case, or the line from the
        // previous case would end the wait at once. The manual clock stands still during this
        // wait.
        return QTest::qWaitFor(
            [this] { return !log.filter(QStringLiteral("partner request: the service")).isEmpty(); },
            10000);
    }
    std::optional<QPHResponse> answer() const
    {
        // Exactly one opened URL counts as an answer. None and two both give nullopt, so a reply
        // sent twice fails the test as well.
        if (platform.urlOpener->opened.size() != 1)
            return std::nullopt;
        QPHResponse response;
        response.setSid(QPHClientApi::sidWithURL(platform.urlOpener->opened.first()));
        return response;
    }

    QEVManualTimeline timeline;
    QEVRecordingPlatform platform;
    std::unique_ptr<DevHttpService> service;
    QStringList log;
};

} // namespace

TEST_F(PartnerResponderTest, KnownPartnersAreAnsweredASecondAfterTheServiceWasAsked)
{
    // Both requests carry type 1, so the differing answer types come from the partner and not from
    // the request.
    const struct {
        QString appId;
        qint64 answerType;
    } cases[] = {{kPhoto, 1}, {kDemo, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.appId));
        log.clear();
        platform.urlOpener->opened.clear();
        const QStringList callsBefore = service->webAppCalls();
        QEVSupportAppHandler::handler()->retainRequest(request(c.appId), [] { return true; });

        // The two steps pin the delay to exactly 1000 ms. The short real wait gives a request sent
        // too early time to reach the service and be seen.
        timeline.advance(999);
        QTest::qWait(20);
        EXPECT_EQ(service->webAppCalls(), callsBefore);
        timeline.advance(1);
        // The request stops being pending as soon as the delay ends, before the service has
        // replied.
        EXPECT_FALSE(QEVSupportAppHandler::handler()->pendingRequest());
        ASSERT_TRUE(authorityAnswered());
        // The service's call list grows across cases. In the second case callsBefore holds one
        // entry, so mid(1) leaves only the call for kDemo.
        EXPECT_EQ(service->webAppCalls().mid(callsBefore.size()),
                  QStringList{QStringLiteral("authority ") + c.appId});
        // The second delay starts once the service's reply is read. Advancing the clock before
        // authorityAnswered() would use up time while there was no timer to fire.
        timeline.advance(999);
        EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
        timeline.advance(1);

        const std::optional<QPHResponse> sent = answer();
        ASSERT_TRUE(sent);
        EXPECT_TRUE(platform.urlOpener->opened.first().toString().startsWith(c.appId + "://?sid="));
        EXPECT_EQ(sent->type, c.answerType);
        EXPECT_EQ(sent->appID, c.appId);
        EXPECT_EQ(sent->qphAppID, QStringLiteral("cn.example.partner"));
        EXPECT_EQ(sent->errorCode, 0);
        // The name reads back unchanged although it holds a quote and a backslash.
        const QJsonObject reply =
            QJsonDocument::fromJson(sent->responseString.value_or(QString()).toUtf8()).object();
        EXPECT_EQ(reply.value(QStringLiteral("user_name")).toString(), QStringLiteral("李明\"妈妈\\"));
        // The partner receives the coded form of the number, not the plain digits stored in SetUp.
        EXPECT_EQ(reply.value(QStringLiteral("mobile")).toString(),
                  QEVSupportAppHandler::phoneCode(QStringLiteral("13800000000")));
        // Neither the partner's key nor what it was told reaches the log.
        for (const QString& line : log) {
            EXPECT_FALSE(line.contains(kPartnerKey)) << qPrintable(line);
            EXPECT_FALSE(line.contains(QStringLiteral("李明"))) << qPrintable(line);
        }
    }
}

TEST_F(PartnerResponderTest, NoAnswerWithoutTheServicesConsentOrForOtherRequests)
{
    // The first two rows reach the service and still get no answer. The third has a known partner
    // and the right key, so its type alone keeps the service from being asked.
    const struct {
        const char* name;
        QPHRequest request;
        bool asksTheService;
    } cases[] = {
        {"an unknown partner", request(kUnknown), true},
        {"a partner the service refuses", request(kPhoto, 1, QStringLiteral("wrong-key")), true},
        {"a request of another type", request(kPhoto, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const qsizetype callsBefore = service->webAppCalls().size();
        QEVSupportAppHandler::handler()->retainRequest(c.request, [] { return true; });
        timeline.advance(1000);
        // Without a call there is no reply line to wait for, and this would run into its ten
        // second timeout and fail.
        if (c.asksTheService) {
            ASSERT_TRUE(authorityAnswered());
        }
        // Well past the one second answer delay, so an answer that was wrongly scheduled would
        // have been opened by now.
        timeline.advance(5000);
        QTest::qWait(20);
        EXPECT_EQ(service->webAppCalls().size() - callsBefore, c.asksTheService ? 1 : 0);
        EXPECT_FALSE(QEVSupportAppHandler::handler()->pendingRequest());
        EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
    }
}

TEST_F(PartnerResponderTest, ARequestBeforeSignInWaitsAndANewerOneReplacesIt)
{
    // The callable returning false keeps the request pending instead of starting the delay.
    QEVSupportAppHandler::handler()->retainRequest(request(kPhoto), [] { return false; });
    QEVSupportAppHandler::handler()->retainRequest(request(kDemo), [] { return false; });
    timeline.advance(10000);
    QTest::qWait(20);
    EXPECT_TRUE(service->webAppCalls().isEmpty());
    ASSERT_TRUE(QEVSupportAppHandler::handler()->pendingRequest());

    // What the connection does after the sign-in's board list.
    QEVSupportAppHandler::handler()->handleQPHRequest();
    // The clock was not advanced after handleQPHRequest(), so the service is asked at once. Only
    // the answer still waits its second.
    ASSERT_TRUE(authorityAnswered());
    // A single call naming kDemo shows that the earlier kPhoto request was dropped, not queued.
    EXPECT_EQ(service->webAppCalls(), QStringList{QStringLiteral("authority ") + kDemo});
    timeline.advance(1000);
    ASSERT_TRUE(answer());
    EXPECT_EQ(answer()->type, 2);
}

TEST(PartnerReplyTextTest, LayoutAndCodes)
{
    // Values without quotes, backslashes or control characters stand as they are.
    EXPECT_EQ(QEVSupportAppHandler::partnerReplyText(QStringLiteral("李明妈妈"), QStringLiteral("ab12"),
                                                     QStringLiteral("Falen")),
              QStringLiteral("{\"user_name\":\"李明妈妈\", \"mobile\":\"ab12\", \"xxx_app_name\":\"Falen\"}"));
    EXPECT_EQ(QEVSupportAppHandler::partnerReplyText(QStringLiteral("a\"b\\c\nd\x01"), QString(),
                                                     QString()),
              QStringLiteral("{\"user_name\":\"a\\\"b\\\\c\\nd\\u0001\", \"mobile\":\"\", "
                             "\"xxx_app_name\":\"\"}"));

    // The expected code is tied to the two seeds set here. The reset afterwards keeps them from
    // leaking into other tests.
    FalenConfig::resetForTesting();
    FalenConfig::instance().set(QStringLiteral("crypto/aesIvSeed"),
                                QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    FalenConfig::instance().set(QStringLiteral("crypto/aesKeySeed"),
                                QStringLiteral("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ(QEVSupportAppHandler::phoneCode(QStringLiteral("13800000000")),
              QStringLiteral("70eeec8cf762331d72ce8e20b561ded9"));
    FalenConfig::resetForTesting();

    // Status 0 grants as a number or as a string. A missing status must not be read as 0, and
    // neither an array holding 0 nor text that is not JSON grants anything.
    const struct {
        const char* body;
        bool granted;
    } replies[] = {{"{\"status\":0}", true},  {"{\"status\":\"0\"}", true},
                   {"{\"status\":1}", false}, {"{\"error_msg\":\"x\"}", false},
                   {"[0]", false},            {"not json", false}};
    for (const auto& r : replies)
        EXPECT_EQ(QEVSupportAppHandler::authorityGranted(r.body), r.granted) << r.body;
}
