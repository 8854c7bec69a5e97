// WeChat pay requests: the signature over the sorted parameters and the API key, the whole-second
// timestamp, the nonce, the request handed to WeChat; and the order text.
#include "partner/QEVOrder.h"
#include "partner/QEVWXHandler.h"

#include "foundation/FalenConfig.h"
#include "foundation/platform/QEVRecordingPlatform.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Gives the handler fixed merchant settings, so that signatures can be compared with known texts.
// The configuration is shared by the process, so it is reset on both sides of a test.
class WXHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        FalenConfig& config = FalenConfig::instance();
        config.set(QStringLiteral("wechat/appId"), QStringLiteral("wx0123456789abcdef"));
        config.set(QStringLiteral("wechat/partnerId"), QStringLiteral("1234567890@1234567890"));
        config.set(QStringLiteral("wechat/apiKey"),
                   QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    }
    void TearDown() override { FalenConfig::resetForTesting(); }
    // Takes the place of the real platform: what the handler hands to WeChat is kept in
    // weChat->sent for the test to look at. The fixture is built anew for each test, so the list
    // starts out empty.
    QEVRecordingPlatform platform;
};

// Works out a signature without the handler: MD5 over the UTF-8 bytes, written as 32 upper-case
// hex digits.
QString upperMd5(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace

TEST_F(WXHandlerTest, SignatureKnownAnswers)
{
    // The pairs are given with b first but signed in key order, with the API key last:
    // a=1&b=2&key=K.
    EXPECT_EQ(QEVWXHandler::generateSignWithDictionary(
                  {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}},
                  QStringLiteral("K")),
              QStringLiteral("B41AB19144A0A94A02D36EFEF0782AA5"));
    // QMap keeps its keys sorted, so the order of these lines does not matter; noncestr is signed
    // second, right after appid.
    const QMap<QString, QString> pay{
        {QStringLiteral("appid"), QStringLiteral("wx0123456789abcdef")},
        {QStringLiteral("partnerid"), QStringLiteral("1234567890@1234567890")},
        {QStringLiteral("prepayid"), QStringLiteral("PREPAY123")},
        {QStringLiteral("package"), QStringLiteral("Sign=WXPay")},
        {QStringLiteral("noncestr"), QStringLiteral("0123456789abcdefghijklmnopqrstuv")},
        {QStringLiteral("timestamp"), QStringLiteral("1700000000")},
    };
    EXPECT_EQ(QEVWXHandler::generateSignWithDictionary(
                  pay, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")),
              QStringLiteral("34BE57E428C6CF37988A7BFBAFFA9A9C"));
}

TEST_F(WXHandlerTest, PayRequestCarriesWholeSecondsAndSignsTheSixFields)
{
    // A fixed time with a fraction: 12,900 ms must give 12 seconds, where rounding would give 13.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(12900, Qt::UTC);
    const QEVWeChatPayRequest request =
        QEVWXHandler::payRequestWithPrePayId(QStringLiteral("PREPAY123"), now);
    EXPECT_EQ(request.timeStamp, 12u);
    EXPECT_EQ(request.partnerId, QStringLiteral("1234567890@1234567890"));
    EXPECT_EQ(request.prepayId, QStringLiteral("PREPAY123"));
    EXPECT_EQ(request.package, QStringLiteral("Sign=WXPay"));
    // The nonce is random, so it is taken from the request to build the expected text. Values go
    // in unescaped, including the "=" inside Sign=WXPay.
    const QString signedText =
        QStringLiteral("appid=wx0123456789abcdef&noncestr=%1&package=Sign=WXPay&partnerid="
                       "1234567890@1234567890&prepayid=PREPAY123&timestamp=12&key="
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")
            .arg(request.nonceStr);
    EXPECT_EQ(request.sign, upperMd5(signedText));
}

TEST_F(WXHandlerTest, NoncesAreThirtyTwoDigitsOrLowerCaseLetters)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-z]{32}$"));
    // A set drops repeats, so its size falls below 1000 as soon as one nonce comes twice.
    QSet<QString> seen;
    bool digits = false;
    bool letters = false;
    for (int i = 0; i < 1000; ++i) {
        const QString nonce = QEVWXHandler::generate32BitRandomString();
        ASSERT_TRUE(shape.match(nonce).hasMatch()) << nonce.toStdString();
        seen.insert(nonce);
        // Gathered over all rounds, because a single random nonce may lack a digit: with 36
        // equally likely characters that happens about 3 times in 100,000.
        digits = digits || nonce.contains(QRegularExpression(QStringLiteral("[0-9]")));
        letters = letters || nonce.contains(QRegularExpression(QStringLiteral("[a-z]")));
    }
    EXPECT_EQ(seen.size(), 1000);
    EXPECT_TRUE(digits && letters);
}

TEST_F(WXHandlerTest, AppOrderHandsTheSignedRequestToWeChat)
{
    // The handler reads the clock itself here, so the timestamp can only be checked against the
    // seconds before and after the call.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(QEVWXHandler::handler().appOrderWithPrePayId(QStringLiteral("wx1")), QString(""));
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(platform.weChat->sent.size(), 1u);
    // get_if returns null when the message sent is of another type, which the assertion below
    // catches before the pointer is used.
    const auto* request = std::get_if<QEVWeChatPayRequest>(&platform.weChat->sent.front());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->prepayId, QStringLiteral("wx1"));
    // The cast brings the unsigned timestamp to the signed type of the clock values.
    EXPECT_GE(qint64(request->timeStamp), before);
    EXPECT_LE(qint64(request->timeStamp), QDateTime::currentSecsSinceEpoch());
    // The nonce is random and the time is not fixed, so only the length of an MD5 in hex is
    // checked.
    EXPECT_EQ(request->sign.size(), 32);
}

TEST(QEVOrderTest, DescriptionListsTheSetFieldsInOrder)
{
    // Needs no fixture: the text is built from the order's own fields. The amount is set first on
    // purpose, since the text follows a fixed order in which partner leads.
    QEVOrder order;
    order.amount = QStringLiteral("0.01");
    order.partner = QStringLiteral("2088");
    EXPECT_EQ(order.description(), QStringLiteral("partner=\"2088\"&total_fee=\"0.01\""));
    // The "&" belongs to the field after it, so without a partner the text begins with one.
    order.partner = QString();
    EXPECT_EQ(order.description(), QStringLiteral("&total_fee=\"0.01\""));
    order.appID = QStringLiteral("app");
    // Extra parameters come after the named fields, quoted in the same way.
    order.extraParams = {{QStringLiteral("bizcontext"), QStringLiteral("x")}};
    EXPECT_EQ(order.description(),
              QStringLiteral("&total_fee=\"0.01\"&app_id=\"app\"&bizcontext=\"x\""));
    EXPECT_EQ(QEVOrder().description(), QString());
}

TEST_F(WXHandlerTest, MerchantSettingsAreSecrets)
{
    // Relies on the values from SetUp: describe() must not contain the settings' actual texts.
    const FalenConfig& config = FalenConfig::instance();
    for (const char* key : {"wechat/partnerId", "wechat/apiKey"}) {
        EXPECT_TRUE(config.isSecret(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(config.describe().contains(config.string(QString::fromLatin1(key)))) << key;
    }
}
