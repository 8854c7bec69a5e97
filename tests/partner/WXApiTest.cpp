// The WeChat glue on the platform's recording WeChat: link cards to either scene, the other
// builders, and what comes back through an opened URL.
#include "partner/WXApiManager.h"
#include "partner/WXApiRequestHandler.h"
#include "partner/WXApiResponseHandler.h"

#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a fresh fixture for each test, so the recording platform starts over each time
// and the tests can read its records by index in call order.
class WXApiTest : public ::testing::Test {
protected:
    // An app id is registered before each test body runs. The last test opens a URL whose scheme
    // is this same id, so the two must be changed together.
    void SetUp() override { platform.weChat->registerApp(QStringLiteral("wx0f1e2d3c4b5a6978"), {}); }
    // The notification center is reached through a static call and is not part of the fixture, so
    // it has to be reset by hand or observers could carry over into the next test.
    void TearDown() override { QEVNotificationCenter::resetForTesting(); }
    QEVRecordingPlatform platform;

    const QEVWeChatSendMessageRequest& sentMessage(size_t i) const
    {
        // Both steps throw on a wrong assumption: at() when nothing was recorded at i, std::get
        // when the record is another kind of request. GoogleTest then reports a failure instead of
        // reading a wrong record.
        return std::get<QEVWeChatSendMessageRequest>(platform.weChat->sent.at(i));
    }
};

} // namespace

TEST_F(WXApiTest, LinkCardsGoToTheChatOrTheTimeline)
{
    QImage thumb(120, 120, QImage::Format_ARGB32);
    thumb.fill(Qt::blue);
    // The order of this list matters: the check below compares the scene's integer value with the
    // record's index, so Session must come first as 0 and Timeline second as 1.
    for (const QEVWeChatScene scene : {QEVWeChatScene::Session, QEVWeChatScene::Timeline}) {
        EXPECT_TRUE(WXApiRequestHandler::sendLinkURL(QStringLiteral("http://h/p"), QString(),
                                                     QStringLiteral("运动会"), QString(), thumb,
                                                     scene));
    }
    ASSERT_EQ(platform.weChat->sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const QEVWeChatSendMessageRequest& request = sentMessage(i);
        EXPECT_EQ(int(request.scene), int(i));
        EXPECT_FALSE(request.bText);
        EXPECT_EQ(request.message.title, QStringLiteral("运动会"));
        // The description went in as a null QString, and the tag and extension are not parameters
        // of this call. All three must arrive empty, not filled with some default.
        EXPECT_TRUE(request.message.description.isEmpty());
        EXPECT_TRUE(request.message.mediaTagName.isEmpty());
        EXPECT_TRUE(request.message.messageExt.isEmpty());
        EXPECT_EQ(request.message.thumbImage.size(), QSize(120, 120));
        const auto* page = std::get_if<QEVWeChatWebpageObject>(&request.message.mediaObject);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->webpageUrl, QStringLiteral("http://h/p"));
    }

    // The desktop has no WeChat: nothing is taken.
    QEVPlatform::setWeChat(nullptr);
    // The result of weChat() is dereferenced right after setWeChat(nullptr), so the platform has
    // to hand back a usable object that answers false, and callers need no null check.
    EXPECT_FALSE(QEVPlatform::weChat()->isWXAppInstalled());
    EXPECT_FALSE(WXApiRequestHandler::sendLinkURL(QStringLiteral("http://h/p"), {}, {}, {}, {},
                                                  QEVWeChatScene::Session));
    EXPECT_FALSE(WXApiResponseHandler::respText(QStringLiteral("x")));
}

TEST_F(WXApiTest, OtherBuildersFillTheirRecords)
{
    EXPECT_TRUE(WXApiRequestHandler::sendText(QStringLiteral("你好"), QEVWeChatScene::Timeline));
    EXPECT_TRUE(WXApiRequestHandler::sendMusicURL(QStringLiteral("m"), QStringLiteral("d"),
                                                  QStringLiteral("t"), {}, {},
                                                  QEVWeChatScene::Session));
    EXPECT_TRUE(WXApiRequestHandler::sendAppContentData("raw", QStringLiteral("ext"),
                                                        QStringLiteral("u"), {}, {},
                                                        QStringLiteral("me"), QStringLiteral("ma"),
                                                        {}, QEVWeChatScene::Session));
    // The jump is sent last because it changes the registered app id. It takes index 3, and the
    // checks below depend on this order of the four calls.
    EXPECT_TRUE(WXApiRequestHandler::jumpToBizWebviewWithAppID(
        QStringLiteral("wxother"), QStringLiteral("D"), QStringLiteral("gh_1"), QStringLiteral("e")));
    ASSERT_EQ(platform.weChat->sent.size(), 4u);
    EXPECT_TRUE(sentMessage(0).bText);
    EXPECT_EQ(sentMessage(0).text, QStringLiteral("你好"));
    EXPECT_EQ(sentMessage(0).scene, QEVWeChatScene::Timeline);
    // The music link and the data link are both plain strings, so they get different values, m and
    // d. Swapped arguments would show up here as m.
    const auto* music = std::get_if<QEVWeChatMusicObject>(&sentMessage(1).message.mediaObject);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->musicDataUrl, QStringLiteral("d"));
    const QEVWeChatMediaMessage& app = sentMessage(2).message;
    EXPECT_EQ(app.messageExt, QStringLiteral("me"));
    EXPECT_EQ(std::get<QEVWeChatAppExtendObject>(app.mediaObject).fileData, QByteArray("raw"));
    // SetUp registered a different id, so wxother can only come from the jump call.
    EXPECT_EQ(platform.weChat->appId, QStringLiteral("wxother"));
    // The record at index 3 is a jump request and not a message, so it is unpacked from the
    // variant directly; sentMessage(3) would throw.
    EXPECT_EQ(std::get<QEVWeChatJumpToBizWebviewRequest>(platform.weChat->sent.at(3)).tousrname,
              QStringLiteral("gh_1"));

    EXPECT_TRUE(WXApiResponseHandler::respText(QStringLiteral("答")));
    EXPECT_TRUE(WXApiResponseHandler::respLinkURL(QStringLiteral("http://h"), QStringLiteral("tag"),
                                                  QStringLiteral("t"), QStringLiteral("d"), {}));
    // Answers are recorded in a list of their own, so the indexes start at 0 again despite the
    // four requests sent above.
    ASSERT_EQ(platform.weChat->sentResponses.size(), 2u);
    EXPECT_TRUE(platform.weChat->sentResponses[0].bText);
    EXPECT_EQ(platform.weChat->sentResponses[0].text, QStringLiteral("答"));
    const QEVWeChatMediaMessage& link = platform.weChat->sentResponses[1].message;
    EXPECT_EQ(link.mediaTagName, QStringLiteral("tag"));
    EXPECT_EQ(std::get<QEVWeChatWebpageObject>(link.mediaObject).webpageUrl, QStringLiteral("http://h"));
}

TEST_F(WXApiTest, APayResultIsPostedOnceAndOtherAnswersEndHere)
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // The spy sees each posted signal whatever its name, while the observer below sees one name
    // only. Together they show that the payment arrived and that nothing else did.
    QSignalSpy posted(center, &QEVNotificationCenter::posted);
    QList<QEVWeChatResponse> payResults;
    QObject context;
    // QVariant::value gives a default-built response when the variant holds another type, so the
    // later checks of errCode and errStr also prove the payload's type. The lambda keeps
    // payResults by reference, so nothing may post this name after the test body returns.
    center->observe(QString::fromLatin1(QEVWXPayStateNotify), &context,
                    [&](const QVariant& object) { payResults << object.value<QEVWeChatResponse>(); });

    QEVWeChatResponse pay;
    pay.kind = QEVWeChatResponse::Kind::Pay;
    // A cancelled payment has to reach the observer just as a successful one would, with its code
    // and text unchanged.
    pay.errCode = -2;
    pay.errStr = QStringLiteral("用户点击取消");
    QEVWeChatResponse message;
    message.kind = QEVWeChatResponse::Kind::SendMessage;
    // The message answer is queued ahead of the payment, so the payment is only seen if the first
    // answer does not end the delivery.
    platform.weChat->queuedResponses = {message, pay};
    QEVWeChatIncomingRequest launch;
    launch.kind = QEVWeChatIncomingRequest::Kind::LaunchFromWX;
    platform.weChat->queuedRequests = {launch};

    // The URL carries ret=-2 but no text, so the errStr expected below has to come from the queued
    // response.
    const QUrl answer(QStringLiteral("wx0f1e2d3c4b5a6978://pay/?returnKey=&ret=-2"));
    EXPECT_TRUE(platform.weChat->handleOpenURL(answer, WXApiManager::sharedManager()));
    ASSERT_EQ(payResults.size(), 1);
    EXPECT_EQ(payResults[0].errCode, -2);
    EXPECT_EQ(payResults[0].errStr, QStringLiteral("用户点击取消"));
    // The message answer and the launch request have no receiver: nothing else is posted.
    EXPECT_EQ(posted.count(), 1);
}
