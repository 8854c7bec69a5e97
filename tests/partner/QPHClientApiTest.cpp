// The companion service's codec and client: known answers of the cipher and the padded and
// lenient Base64, packets through their encrypted text, the sid of a URL, and the checks before a
// partner app is opened.
#include "partner/QPHClientApi.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "partner/QPHApiUtil.h"
#include "partner/QPHRequest.h"
#include "partner/QPHResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Fixes the cipher's key and initial vector so that encrypted texts are repeatable, and collects
// log lines, because a refused response is reported only as false and a log line.
class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        FalenConfig::instance().set(QStringLiteral("companion/aesKey"),
                                    QStringLiteral("000102030405060708090a0b0c0d0e0f"));
        FalenConfig::instance().set(QStringLiteral("companion/aesIv"),
                                    QStringLiteral("101112131415161718191a1b1c1d1e1f"));
        // The sink writes into this fixture, so TearDown must take it out before the fixture is
        // destroyed; a later log line would otherwise reach a dead object.
        QEVLog::setSinkForTesting([this](QtMsgType, const QString& line) { log << line; });
    }
    void TearDown() override
    {
        QEVLog::setSinkForTesting({});
        FalenConfig::resetForTesting();
    }
    //! The refusals logged, without the log's prefix.
    QStringList errors() const
    {
        QStringList out;
        // Cuts off whatever stands before the marker, so tests compare the message alone and do
        // not depend on the prefix.
        for (const QString& line : log.filter(QStringLiteral("SendResponse Error:")))
            out << line.mid(line.indexOf(QStringLiteral("SendResponse Error:")));
        return out;
    }

    QEVRecordingPlatform platform;
    QStringList log;
};

class CollectingDelegate : public QPHClientApiDelegate {
public:
    // Keeps a copy, so a request can still be examined after the call that delivered it.
    void onRequest(const QPHRequest& request) override { requests.push_back(request); }
    std::vector<QPHRequest> requests;
};

// Takes ints because a value such as 0xFA inside braces would be a narrowing error for a signed
// char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST_F(CompanionTest, CipherAndBase64KnownAnswers)
{
    // Ten bytes of JSON are padded to one block of sixteen, which becomes 24 characters with "=="
    // at the end. The alphabet has "-" and "_" in place of "+" and "/", so the text can stand in a
    // URL as it is.
    EXPECT_EQ(QPHApiUtil::encrypt("{\"type\":1}"), QStringLiteral("CE_mp7VT_ArY2eJOLcXGMg=="));
    EXPECT_EQ(QPHApiUtil::decrypt(QStringLiteral("CE_mp7VT_ArY2eJOLcXGMg==")),
              QByteArray("{\"type\":1}"));
    // Without its padding the text loses its last byte and no longer deciphers.
    EXPECT_EQ(QPHApiUtil::decrypt(QStringLiteral("CE_mp7VT_ArY2eJOLcXGMg")), std::nullopt);

    // Three bytes fill a group of four characters; one byte left over ends in "==", two in "=".
    // The byte FA starts with the bits 111110, which is 62 and so gives "-".
    const struct {
        QByteArray data;
        const char* text;
    } encoded[] = {{{}, ""},
                   {bytes({0xFA, 0xFB, 0xFC}), "-vv8"},
                   {bytes({0xFA, 0xFB, 0xFC, 0xFD}), "-vv8_Q=="},
                   {bytes({0xFA, 0xFB, 0xFC, 0xFD, 0xFE}), "-vv8_f4="}};
    for (const auto& c : encoded) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QPHApiUtil::base64Encode(c.data), QLatin1String(c.text));
        EXPECT_EQ(QPHApiUtil::base64decode(QLatin1String(c.text)), c.data);
    }

    // The padding decides whether a short last group counts: "_Q==" gives FD, while "_Q" alone
    // gives nothing. In the third text "+" and "/" are skipped as foreign characters, which leaves
    // "-vv8_Q==".
    const struct {
        const char* text;
        QByteArray data;
    } lenient[] = {
        // An unfinished group at the end of an unpadded text is dropped.
        {"-vv8_Q", bytes({0xFA, 0xFB, 0xFC})},
        {"-vv8_f4", bytes({0xFA, 0xFB, 0xFC})},
        // Characters outside the alphabet are skipped; the first "=" ends the text.
        {" -v\nv8+/_Q==AAAA", bytes({0xFA, 0xFB, 0xFC, 0xFD})},
        {"=AAAA", {}},
    };
    for (const auto& c : lenient) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QPHApiUtil::base64decode(QLatin1String(c.text)), c.data);
    }
}

TEST_F(CompanionTest, PacketsTravelThroughTheirEncryptedText)
{
    QPHRequest request;
    request.type = 1;
    request.appID = QStringLiteral("qphfalenphoto001");
    request.appKey = QStringLiteral("key-of-the-partner");
    request.appName = QStringLiteral("拍照答疑");
    request.qphAppID = QStringLiteral("cn.example.partner");
    // Quotes, "&" and "=" are here because they would break a URL if they were not hidden by the
    // encryption.
    request.requestString = QStringLiteral("{\"q\":\"a&b=c\"}");
    // Starts empty and is filled from the encrypted text alone, so the fields checked below must
    // have travelled in it.
    QPHRequest read;
    read.setSid(request.sid());
    EXPECT_EQ(read.type, 1);
    EXPECT_EQ(read.appID, request.appID);
    EXPECT_EQ(read.appKey, request.appKey);
    EXPECT_EQ(read.appName, request.appName);
    EXPECT_EQ(read.qphAppID, request.qphAppID);
    EXPECT_EQ(read.requestString, request.requestString);
    // Unset texts travel as empty texts.
    EXPECT_EQ(read.desp, QString());
    EXPECT_EQ(read.apiVersion, QString());

    // A text without "desp" reads with it unset.
    const QString withoutDesp = *QPHApiUtil::encrptStringFromDict(
        {{QStringLiteral("type"), QStringLiteral("1")}, {QStringLiteral("appID"), 1001}});
    read.setSid(withoutDesp);
    // The packet carried type as the text "1" and appID as the number 1001; reading turns each
    // into the type of its field.
    EXPECT_EQ(read.type, 1);
    EXPECT_EQ(read.appID, QStringLiteral("1001"));
    // The same object held an empty desp from the packet before, so setSid must clear a field
    // whose key is missing and not just leave it alone.
    EXPECT_EQ(read.desp, std::nullopt);

    QPHResponse response;
    response.type = 2;
    response.appID = QStringLiteral("qphfalendemo0001");
    response.responseString = QStringLiteral("{\"user_name\":\"李明妈妈\"}");
    const QJsonObject dict = *QPHApiUtil::decrptDictFromString(response.sid());
    // The default of -1 tells a missing or non-numeric code apart from a real 0; the "?" below
    // does the same for the message.
    EXPECT_EQ(dict.value(QStringLiteral("errorCode")).toInt(-1), 0);
    EXPECT_EQ(dict.value(QStringLiteral("errorMessage")).toString(QStringLiteral("?")), QString());
    // Only three fields were set, yet seven keys are written: unset fields are sent too.
    EXPECT_EQ(dict.size(), 7);

    // What does not decipher or parse empties the packet.
    for (const QString& bad : {QStringLiteral("not-a-packet"), *QPHApiUtil::encrypt("[1,2]"),
                               *QPHApiUtil::encrypt("{broken")}) {
        // Starts from a filled response, so the empty fields below show that setSid cleared them.
        // The three bad texts fail at different steps: one does not decipher, one is JSON but not
        // an object, and one is not JSON.
        QPHResponse empty = response;
        empty.setSid(bad);
        EXPECT_EQ(empty.type, 0);
        EXPECT_EQ(empty.appID, std::nullopt);
        EXPECT_EQ(empty.responseString, std::nullopt);
    }

    // Log lines show neither the partner's key nor what it is told.
    EXPECT_FALSE(request.description().contains(QStringLiteral("key-of-the-partner")));
    // The partner's id stays visible, so a log line can still be matched to its app.
    EXPECT_TRUE(request.description().contains(QStringLiteral("qphfalenphoto001")));
    EXPECT_FALSE(response.description().contains(QStringLiteral("李明妈妈")));
}

TEST_F(CompanionTest, OpenedURLsCarryTheRequestAfterTheFirstSid)
{
    // Everything after the first "sid=" is taken, even a further parameter, so a sender has to put
    // the sid last.
    EXPECT_EQ(QPHClientApi::sidWithURL(QUrl(QStringLiteral("x://h/?a=1&sid=XYZ&b=2"))),
              QStringLiteral("XYZ&b=2"));
    EXPECT_EQ(QPHClientApi::sidWithURL(QUrl(QStringLiteral("x://h/?a=1"))), QString());

    CollectingDelegate delegate;
    // An empty URL, an empty sid and a URL without one are refused before the delegate is called.
    // The "id=1" in the third must not pass for a sid.
    EXPECT_FALSE(QPHClientApi::handleOpenURL(QUrl(), &delegate));
    EXPECT_FALSE(QPHClientApi::handleOpenURL(QUrl(QStringLiteral("x://h/?sid=")), &delegate));
    EXPECT_FALSE(QPHClientApi::handleOpenURL(QUrl(QStringLiteral("https://h/?id=1")), &delegate));
    EXPECT_TRUE(delegate.requests.empty());

    QPHRequest request;
    request.type = 1;
    request.appID = QStringLiteral("qphfalendemo0001");
    // The sid is appended without percent-encoding, which its alphabet allows.
    EXPECT_TRUE(QPHClientApi::handleOpenURL(
        QUrl(QStringLiteral("falenparent://?sid=") + request.sid()), &delegate));
    ASSERT_EQ(delegate.requests.size(), 1u);
    EXPECT_EQ(delegate.requests[0].appID, request.appID);
    // True means that the URL carried a sid, not that the sid could be read. A null delegate is
    // accepted, and the request then goes nowhere.
    EXPECT_TRUE(QPHClientApi::handleOpenURL(QUrl(QStringLiteral("x://?sid=garbage")), nullptr));
}

TEST_F(CompanionTest, AResponseIsSentOnlyToAnInstalledPartnerWithEveryIdAndAType)
{
    // The schemes that the recording opener treats as installed. "1001" and "javascript" are among
    // them so that their refusal below can only come from the check of the scheme itself.
    platform.urlOpener->schemes << QStringLiteral("qphfalendemo0001")
                                << QStringLiteral("1001") << QStringLiteral("javascript");
    // The checks run in the order appID, qphAppID, type, receiver, and stop at the first that
    // fails: the first row lacks three things but logs one error. A null error marks the row that
    // must be sent.
    const struct {
        const char* appId;
        const char* qphAppId;
        qint64 type;
        const char* error;
    } cases[] = {
        {"", "", 0, "SendResponse Error: appID 不能为空"},
        {"qphfalendemo0001", "", 0, "SendResponse Error: qphAppID 不能为空"},
        {"qphfalendemo0001", "cn.falen.parent", 0, "SendResponse Error: type 没有指定"},
        {"qphfalenquiz0001", "cn.falen.parent", 1, "SendResponse Error: 接收方app不存在"},
        // Ids that are no partner's scheme, even where something would open them.
        {"1001", "cn.falen.parent", 1, "SendResponse Error: 接收方app不存在"},
        {"javascript", "cn.falen.parent", 1, "SendResponse Error: 接收方app不存在"},
        {"qphfalendemo0001", "cn.falen.parent", 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appId);
        // The rows share one log and one opener, so both are emptied; otherwise an earlier row's
        // error or URL would be counted again.
        log.clear();
        platform.urlOpener->opened.clear();
        QPHResponse response;
        response.appID = QString::fromUtf8(c.appId);
        response.qphAppID = QString::fromUtf8(c.qphAppId);
        response.type = c.type;
        EXPECT_EQ(QPHClientApi::sendResponse(response), c.error == nullptr);
        if (c.error) {
            // Compares the whole list, so a second error from a later check would fail here.
            EXPECT_EQ(errors(), QStringList{QString::fromUtf8(c.error)});
            EXPECT_TRUE(platform.urlOpener->opened.isEmpty());
            continue;
        }
        ASSERT_EQ(platform.urlOpener->opened.size(), 1);
        const QUrl opened = platform.urlOpener->opened.first();
        EXPECT_TRUE(opened.toString().startsWith(QStringLiteral("qphfalendemo0001://?sid=")));
        // Reads the response back the way the partner would, from the opened URL, which shows that
        // the fields survive encryption and the URL.
        QPHResponse sent;
        sent.setSid(QPHClientApi::sidWithURL(opened));
        EXPECT_EQ(sent.type, 4);
        EXPECT_EQ(sent.qphAppID, QStringLiteral("cn.falen.parent"));
    }
}

TEST(CompanionSchemeTest, OnlyPlainSchemeNamesOfNoOtherUseArePartners)
{
    // A partner id must have the form of a URL scheme: a letter first, then letters, digits, "+",
    // "-" or ".". So "1001" fails on its first character, and "a:b" on the colon. Schemes with a
    // known use are refused whatever their case, as "HTTPS" and "JavaScript" show.
    const struct {
        const char* id;
        bool partner;
    } cases[] = {{"qphfalendemo0001", true}, {"x-y.z+1", true},  {"", false},
                 {"1001", false},            {"a b", false},     {"a:b", false},
                 {"http", false},            {"HTTPS", false},   {"file", false},
                 {"tel", false},             {"mailto", false},  {"data", false},
                 {"JavaScript", false}};
    for (const auto& c : cases)
        EXPECT_EQ(QPHClientApi::isPartnerScheme(QString::fromLatin1(c.id)), c.partner) << c.id;
}
