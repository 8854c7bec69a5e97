/*
 * Tests the services that QEVPlatform hands out to the whole process: the desktop ones that stand
 * there by default, and the recording fakes that replace them. A QEVRecordingPlatform puts its
 * fakes in place for as long as it lives, and callers reach them through the same QEVPlatform
 * functions. Push and camera answer later, from the event loop, so those tests call processEvents
 * before they look at the result. The fixture resets services and log sink after each test,
 * because a leftover would reach the next one.
 */
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class QEVPlatformTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QEVPlatform::resetForTesting();
        QEVLog::setSinkForTesting({});
    }
};

TEST_F(QEVPlatformTest, FakesReplaceTheDesktopServicesAndGoAway)
{
    const auto desktopWeChat = QEVPlatform::weChat();
    {
        // The inner block sets the lifetime of the fakes: they are in force until its closing
        // brace, and the check after it expects the desktop service again.
        QEVRecordingPlatform platform;
        // Compares the pointers: callers get the very object whose records the test reads below.
        EXPECT_EQ(QEVPlatform::weChat(), platform.weChat);
        EXPECT_TRUE(QEVPlatform::weChat()->isWXAppInstalled());
        QEVPlatform::analytics()->event(QStringLiteral("event_tab_school"));
        QEVPlatform::systemSounds()->playAlertSound(2);
        EXPECT_EQ(platform.analytics->events, QStringList{QStringLiteral("event_tab_school")});
        EXPECT_EQ(platform.sounds->played, QList<int>{2});
    }
    EXPECT_FALSE(QEVPlatform::weChat()->isWXAppInstalled());
    QEVPlatform::setAnalytics(std::make_shared<QEVRecordingAnalytics>());
    QEVPlatform::setAnalytics(nullptr); // back to the desktop one
    // The cast gives null for any other class, which shows that the recorder is gone without
    // naming the desktop class.
    EXPECT_EQ(dynamic_cast<QEVRecordingAnalytics*>(QEVPlatform::analytics().get()), nullptr);
}

TEST_F(QEVPlatformTest, DesktopWeChatIsNotInstalledAndClaimsNothing)
{
    const auto weChat = QEVPlatform::weChat();
    // Registering succeeds even without WeChat, so its result does not tell whether the app is
    // there; isWXAppInstalled does.
    EXPECT_TRUE(weChat->registerApp(FalenConfig::instance().string(QStringLiteral("wechat/appId")),
                                    QStringLiteral("FLPARENT")));
    EXPECT_FALSE(weChat->isWXAppInstalled());
    EXPECT_FALSE(weChat->isWXAppSupportApi());
    EXPECT_FALSE(weChat->sendReq(QEVWeChatSendMessageRequest{}));
    // The address carries the app's own scheme and is declined all the same, so no receiver is
    // needed.
    const QUrl url(FalenConfig::instance().string(QStringLiteral("wechat/appId"))
                   + QStringLiteral("://pay/?returnKey=&ret=-2"));
    EXPECT_FALSE(weChat->handleOpenURL(url, nullptr));
}

TEST_F(QEVPlatformTest, AnalyticsWritesEventsToTheLogButNeverItsKey)
{
    QStringList lines;
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) { lines << line; });
    const QString key = FalenConfig::instance().string(QStringLiteral("analytics/appKey"));
    // Every string contains the empty string, so the last check makes sense only with a key that
    // has content.
    ASSERT_FALSE(key.isEmpty());
    QEVPlatform::analytics()->startWithAppKey(key);
    QEVPlatform::analytics()->event(QStringLiteral("event_send_msg"));
    // Shows that the sink did catch the log; otherwise the missing key in the next check would
    // prove nothing.
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("event_send_msg")));
    EXPECT_FALSE(lines.join('\n').contains(key));
}

TEST_F(QEVPlatformTest, DesktopPushDeliversOneStableTokenLater)
{
    QList<QByteArray> tokens;
    const auto push = QEVPlatform::pushService();
    push->registerForRemoteNotifications(QEVPushService::kAllKinds,
                                         [&](const QByteArray& t) { tokens << t; });
    EXPECT_TRUE(tokens.isEmpty()); // delivered from the event loop, as the platform does
    QCoreApplication::processEvents();
    // Registering a second time must deliver again, and with the same 32 bytes as before.
    push->registerForRemoteNotifications(QEVPushService::kAllKinds,
                                         [&](const QByteArray& t) { tokens << t; });
    QCoreApplication::processEvents();
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[0].size(), 32);
    EXPECT_EQ(tokens[0], tokens[1]);
}

TEST_F(QEVPlatformTest, DesktopCameraIsUnavailableAndReportsNoPicture)
{
    const auto camera = QEVPlatform::camera();
    EXPECT_FALSE(camera->isCameraAvailable());
    // The two callbacks add different amounts, 1 and 100, so a total of 1 means that the first ran
    // once and the second not at all.
    int calls = 0;
    // Starts as true, so that false at the end can come only from the callback.
    bool gotPicture = true;
    QObject screen;
    camera->takePicture(&screen, [&](const std::optional<QImage>& p) {
        ++calls;
        gotPicture = p.has_value();
    });
    auto gone = std::make_unique<QObject>();
    camera->takePicture(gone.get(), [&](const std::optional<QImage>&) { calls += 100; });
    // The owner goes while its answer is still waiting in the event loop. The callback must then
    // be dropped, since it may refer to a screen that no longer exists.
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotPicture);
}

TEST_F(QEVPlatformTest, RecordingWeChatAnswersThroughTheReceiverOfItsOwnURLs)
{
    // Keeps the error codes in order of arrival, so a test sees how many answers came as well as
    // which.
    struct Receiver : QEVWeChatReceiver {
        void onReq(const QEVWeChatIncomingRequest&) override { ++requests; }
        void onResp(const QEVWeChatResponse& r) override { codes << r.errCode; }
        int requests = 0;
        QList<int> codes;
    } receiver;
    QEVRecordingPlatform platform;
    const auto weChat = QEVPlatform::weChat();
    weChat->registerApp(QStringLiteral("wx0f1e2d3c4b5a6978"), QStringLiteral("FLPARENT"));
    // Queued in advance; the fake hands it over when an address with the registered scheme
    // arrives. The foreign scheme below is refused and leaves it in the queue.
    platform.weChat->queuedResponses.push_back(
        QEVWeChatResponse{QEVWeChatResponse::Kind::Pay, -2, QString(), QString()});
    EXPECT_FALSE(weChat->handleOpenURL(QUrl(QStringLiteral("other://x")), &receiver));
    EXPECT_TRUE(receiver.codes.isEmpty());
    EXPECT_TRUE(weChat->handleOpenURL(QUrl(QStringLiteral("wx0f1e2d3c4b5a6978://pay/")), &receiver));
    EXPECT_EQ(receiver.codes, QList<int>{-2});
    EXPECT_TRUE(weChat->sendReq(QEVWeChatPayRequest{}));
    // Without the app a request is refused and not recorded either, so sent still holds just the
    // earlier one.
    platform.weChat->installed = false;
    EXPECT_FALSE(weChat->sendReq(QEVWeChatPayRequest{}));
    EXPECT_EQ(platform.weChat->sent.size(), 1u);
}

} // namespace
