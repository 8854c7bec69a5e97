/*
 * Runs QEVHttpEngine against development servers living in the same process, and checks its pure
 * helpers for signing, reply parsing and error texts without a network. The fixture starts both
 * services and writes their ports into FalenConfig, from which the engine takes its base
 * addresses. Engine calls are asynchronous, so run() turns each into an Outcome by spinning the
 * event loop until one of the two callbacks has fired. A refusal by the service is a completed
 * call whose body carries an error code; only transport failures, unsuccessful HTTP statuses and
 * requests that cannot be built arrive as an error.
 */
#include "network/QEVHttpEngine.h"

#include "devserver/http/DevHttpService.h"
#include "devserver/http/DevPartnerService.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "network/QEVHttpRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using falen::devserver::DevHttpService;
using falen::devserver::DevPartnerService;

namespace {

const QString kMobile = QStringLiteral("13800000001");
// Characters that must survive form encoding and signing unchanged.
const QString kPassword = QStringLiteral("Pa55&w=rd+中文");

// What one engine call ended with: a body when it completed, an error when it failed. If done is
// still false, neither callback came in time.
struct Outcome {
    bool done = false;
    QByteArray body;
    std::optional<QEVHttpError> error;
    // A body that is not a JSON object gives an empty object, whose missing fields read as 0
    // through toInt(). Checks that expect 0 therefore pass -1 as the default, so that a missing
    // field cannot look like success.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Runs one engine call and waits for either callback.
template <typename Call>
Outcome run(Call call)
{
    // Both callbacks hold a share of the outcome, so one that fires after the wait has given up
    // still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    call(
        [outcome](const QByteArray& body) {
            outcome->done = true;
            outcome->body = body;
        },
        [outcome](const QEVHttpError& error) {
            outcome->done = true;
            outcome->error = error;
        });
    // qWaitFor processes events while it waits, which also lets the servers in this thread answer;
    // a blocking wait would stall both ends. After ten seconds the expectation fails and the
    // unfinished outcome is returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10000));
    return *outcome;
}

// Gives each test its own pair of servers and a configuration pointing at them. A test may
// redirect a base address, since SetUp and TearDown both reset the configuration.
class QEVHttpEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        DevHttpService::Options options;
        // Later checks rely on these values: the city comes back in the login reply, and 120 and
        // 80 come back as markNum and oldscore.
        options.accounts.append({kMobile, kPassword, 10001, QStringLiteral("青岛"),
                                 QStringLiteral("山东"), QStringLiteral("120"),
                                 QStringLiteral("80")});
        options.apps.append({QStringLiteral("app1"), QStringLiteral("appkey1"),
                             QStringLiteral("https://apps.example/open"), QString()});
        service = std::make_unique<DevHttpService>(options);
        partner = std::make_unique<DevPartnerService>(1);
        // The servers must listen before the addresses are built below, because port() is read to
        // form them. An ASSERT stops SetUp here, so no test runs against a server that did not
        // start.
        ASSERT_NE(service->listen(), 0);
        ASSERT_NE(partner->listen(), 0);
        FalenConfig& config = FalenConfig::instance();
        const QString base = QStringLiteral("http://127.0.0.1:%1");
        config.set(QStringLiteral("server/httpBase"), base.arg(service->port()));
        config.set(QStringLiteral("server/pointsBase"), base.arg(service->port()));
        config.set(QStringLiteral("server/partnerBase"), base.arg(partner->port()));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the engine is reset while the servers
        // it may be connected to still exist.
        QEVHttpEngine::resetForTesting();
        QEVClock::setNowForTesting(std::nullopt);
        FalenConfig::resetForTesting();
    }

    std::unique_ptr<DevHttpService> service;
    std::unique_ptr<DevPartnerService> partner;
};

} // namespace

TEST(QEVHttpEngineSigningTest, SignedPostFieldsSortAndSign)
{
    // This suite has no fixture, so the test resets the configuration itself; the expected key and
    // signature hold only for the default settings.
    FalenConfig::resetForTesting();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000250LL);
    const QEVHttpEngine::Fields fields =
        QEVHttpEngine::signedPostFields({{QStringLiteral("userId"), QStringLiteral("10001")}}, now);
    // The advert request signs four pairs in this order.
    QEVHttpEngine::Fields signedPairs = fields;
    // The signature covers the other fields but not itself, so it has to come out before the
    // signed text can be rebuilt.
    signedPairs.remove(QStringLiteral("sign"));
    EXPECT_EQ(QEVHttpEngine::signingText(signedPairs),
              QStringLiteral("app_key=FalenDevAppKey+0123456789ab&time=1700000000.250000"
                             "&userId=10001&version=1.1"));
    // HMAC-SHA1 under the development signing key, computed with Python's hmac module.
    EXPECT_EQ(fields.value(QStringLiteral("sign")), QStringLiteral("+OCP9UQkwibU3KGIKg6998ubvqg="));
    // The fraction keeps six digits even on a whole second; a shorter form would change the signed
    // text.
    EXPECT_EQ(QEVHttpEngine::timeText(QDateTime::fromMSecsSinceEpoch(1700000000000LL)),
              QStringLiteral("1700000000.000000"));
}

TEST(QEVHttpEngineSigningTest, KeysSortByCharacterCodeAndValuesStayRaw)
{
    const QEVHttpEngine::Fields fields{{QStringLiteral("b"), QStringLiteral("x&y=z")},
                                       {QStringLiteral("appKey"), QStringLiteral("2")},
                                       {QStringLiteral("B"), QStringLiteral("3")},
                                       {QStringLiteral("appId"), QStringLiteral("1")},
                                       {QStringLiteral("url"), QString()},
                                       {QStringLiteral("userId"), QStringLiteral("5")}};
    EXPECT_EQ(QEVHttpEngine::signingText(fields),
              QStringLiteral("B=3&appId=1&appKey=2&b=x&y=z&url=&userId=5"));
}

TEST(QEVHttpEngineSigningTest, ShareJoinsForumIdsWithCommas)
{
    const struct {
        QList<qint64> ids;
        const char* joined;
    } cases[] = {{{}, ""}, {{41}, "41"}, {{41, -2, 9000000000LL}, "41,-2,9000000000"}};
    // With no ids the joined value is empty, which a missing field would give as well; the size
    // check below tells the two apart. The id 9000000000 does not fit in 32 bits and so catches
    // narrowing.
    for (const auto& c : cases) {
        const auto fields = QEVHttpEngine::shareFields(c.ids, QString(), QString(), QString(),
                                                       QString(), 7);
        EXPECT_EQ(fields.value(QStringLiteral("forumId")), QString::fromLatin1(c.joined));
        EXPECT_EQ(fields.size(), 7); // six fields, absent ones empty, and the sign
    }
}

TEST(QEVHttpEngineSigningTest, LoginReplyIsSuccessOnlyWithErrorCodeZero)
{
    // The code may be a number or a numeric string. A missing or non-numeric code becomes -1 and
    // the server's own message is then ignored, so {"error_msg":"ok"} still reads as a failure.
    // Code 7 without a message gets a text that names the code. The city is taken even from a
    // refusal, and [0] is valid JSON but not an object, so it counts as unrecognisable.
    const struct {
        const char* body;
        bool ok;
        qint64 code;
        const char* message;
        const char* city;
    } cases[] = {
        {R"({"error_code":0,"error_msg":"","city":"青岛"})", true, 0, "", "青岛"},
        {R"({"error_code":"0"})", true, 0, "", ""},
        {R"({"error_code":200002,"error_msg":"密码错误","city":"济南"})", false, 200002,
         "密码错误", "济南"},
        {R"({"error_code":7})", false, 7, "登录失败（错误码 7）", ""},
        {R"({"error_msg":"ok","city":"青岛"})", false, -1, "登录失败：服务器的回复无效", "青岛"},
        {R"({"error_code":"zero"})", false, -1, "登录失败：服务器的回复无效", ""},
        {"<html>502 Bad Gateway</html>", false, -1, "登录失败：服务器的回复无法识别", ""},
        {"[0]", false, -1, "登录失败：服务器的回复无法识别", ""},
        {"", false, -1, "登录失败：服务器的回复无法识别", ""},
    };
    for (const auto& c : cases) {
        const QEVHttpEngine::LoginReply reply =
            QEVHttpEngine::parseLoginReply(QByteArray(c.body));
        EXPECT_EQ(reply.ok, c.ok) << c.body;
        EXPECT_EQ(reply.errorCode, c.code) << c.body;
        EXPECT_EQ(reply.message, QString::fromUtf8(c.message)) << c.body;
        EXPECT_EQ(reply.city, QString::fromUtf8(c.city)) << c.body;
    }
}

TEST_F(QEVHttpEngineTest, SignInAgainstTheService)
{
    // Signs in with the given password and the fixture's phone number. The inner lambda takes auto
    // parameters because run() passes it two closures whose types have no name.
    auto login = [](const QString& password) {
        return run([&](auto done, auto fail) {
            QEVHttpEngine::loginWithMoblie(kMobile, 2, password, done, fail);
        });
    };
    const Outcome accepted = login(kPassword);
    ASSERT_FALSE(accepted.error);
    const auto reply = QEVHttpEngine::parseLoginReply(accepted.body);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.city, QStringLiteral("青岛"));

    // A wrong password still completes the call, so the refusal is found by parsing the body and
    // not in outcome.error.
    const auto refused = QEVHttpEngine::parseLoginReply(login(QStringLiteral("wrong")).body);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.errorCode, 200002);

    // A request whose fields changed after signing is not accepted, nor one whose time is not a
    // number of seconds, even signed as sent.
    const auto sent = [](const std::function<void(QEVHttpEngine::Fields&)>& change) {
        // Builds the login request by hand so that its fields can be altered between signing and
        // sending. The password is encrypted before signing, so the signature covers the encrypted
        // form.
        return run([&](auto done, auto fail) {
            QEVHttpEngine::Fields fields = QEVHttpEngine::signedPostFields(
                {{QStringLiteral("mobile"), kMobile},
                 {QStringLiteral("role"), QStringLiteral("2")},
                 {QStringLiteral("password"), QEVHttpEngine::encryptField(kPassword)}},
                QEVClock::now());
            change(fields);
            QEVHttpEngine::requestWithParams(fields, QStringLiteral("/flapi/user/login_parent.do"),
                                             FalenConfig::instance().string(
                                                 QStringLiteral("server/httpBase")),
                                             QStringLiteral("POST"), done, fail);
        });
    };
    // Signs the fields as they now stand. The old signature is removed first, since it would
    // otherwise become part of the text being signed.
    const auto resigned = [](QEVHttpEngine::Fields& fields) {
        fields.remove(QStringLiteral("sign"));
        fields.insert(QStringLiteral("sign"),
                      Utils::stringWithQPHEncrypt(QEVHttpEngine::signingText(fields)));
    };
    const struct {
        const char* name;
        std::function<void(QEVHttpEngine::Fields&)> change;
    } refusals[] = {
        {"phone number changed after signing",
         [](QEVHttpEngine::Fields& fields) {
             // The signature still covers the number ending in 1, so it no longer matches what is
             // sent.
             fields.insert(QStringLiteral("mobile"), QStringLiteral("13800000002"));
         }},
        {"time not a number",
         [&](QEVHttpEngine::Fields& fields) {
             fields.insert(QStringLiteral("time"), QStringLiteral("now"));
             // With a fresh signature the time is the only thing wrong, so the refusal cannot be
             // put down to a mismatch.
             resigned(fields);
         }},
        {"time empty",
         [&](QEVHttpEngine::Fields& fields) {
             fields.insert(QStringLiteral("time"), QString());
             resigned(fields);
         }},
    };
    for (const auto& c : refusals) {
        const auto reply = QEVHttpEngine::parseLoginReply(sent(c.change).body);
        EXPECT_FALSE(reply.ok) << c.name;
        // The code differs from the 200002 of a wrong password, which shows that the request
        // itself was turned down and not the account's password.
        EXPECT_EQ(reply.errorCode, 100001) << c.name;
    }
    // Signed again unchanged, the same request is taken.
    EXPECT_TRUE(QEVHttpEngine::parseLoginReply(sent(resigned).body).ok);
}

TEST_F(QEVHttpEngineTest, PasswordNeverTravelsOrLogsInTheClear)
{
    // A bare socket server stands in for the service here so that the test sees the exact bytes
    // sent.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
    FalenConfig::instance().set(QStringLiteral("server/httpBase"),
                                QStringLiteral("http://127.0.0.1:%1").arg(raw.serverPort()));
    QByteArray received;
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        QTcpSocket* socket = raw.nextPendingConnection();
        // The socket pointer is captured by value because it is a local of the outer lambda, which
        // has returned by the time data arrives.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            received += socket->readAll();
            // The request may come in several pieces, so the reply waits until the form's last
            // field is there. That works because fields are sent in sorted order and version comes
            // last; a new field sorting after it would leave the request unanswered until run()
            // gives up.
            if (received.contains("password=") && received.endsWith("version=1.1")) {
                socket->write("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    });
    QStringList lines;
    // The sink writes to a local list, so it must be removed before this test returns. It is
    // cleared ahead of the ASSERT below, which can leave the function early.
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) { lines << line; });
    const Outcome outcome = run([&](auto done, auto fail) {
        // The password is plain letters, which form encoding leaves as they are, so an unencrypted
        // one would be found by a simple search.
        QEVHttpEngine::loginWithMoblie(kMobile, 2, QStringLiteral("plainsecret"), done, fail);
    });
    QEVLog::setSinkForTesting({});
    ASSERT_TRUE(outcome.error) << "an unsuccessful status is an error";
    EXPECT_EQ(outcome.error->httpStatus, 500);
    // Proves that the password field was really captured; without it the next check would also
    // pass on an empty request.
    EXPECT_TRUE(received.contains("password=")) << received.constData();
    EXPECT_FALSE(received.contains("plainsecret"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("plainsecret"))) << qPrintable(line);
}

TEST_F(QEVHttpEngineTest, ServiceEndpoints)
{
    const Outcome ad = run([](auto done, auto fail) {
        QEVHttpEngine::getAdWithUserId(10001, done, fail);
    });
    EXPECT_EQ(ad.json().value(QStringLiteral("isOpen")).toInt(), 1);

    // The check request names no number: it matches the code sent last.
    const Outcome early = run([](auto done, auto fail) {
        // Sent before a code has been requested, so there is nothing to match and the service must
        // refuse. The same check succeeds below once getVerifyCodeWithMoblie has run, so the order
        // of these three calls matters.
        QEVHttpEngine::checkVerifyCodeWithCode(QStringLiteral("123456"), done, fail);
    });
    EXPECT_NE(early.json().value(QStringLiteral("error_code")).toInt(), 0);
    const Outcome code = run([](auto done, auto fail) {
        QEVHttpEngine::getVerifyCodeWithMoblie(kMobile, done, fail);
    });
    EXPECT_EQ(code.json().value(QStringLiteral("error_code")).toInt(-1), 0);
    const Outcome checked = run([](auto done, auto fail) {
        QEVHttpEngine::checkVerifyCodeWithCode(QStringLiteral("123456"), done, fail);
    });
    EXPECT_EQ(checked.json().value(QStringLiteral("error_code")).toInt(-1), 0);

    // The phone number travels outside the signature: any number is accepted.
    for (const QString& mobile : {kMobile, QStringLiteral("13900000009")}) {
        const Outcome auth = run([&](auto done, auto fail) {
            QEVHttpEngine::authAppWithAppid(QStringLiteral("app1"), QStringLiteral("appkey1"),
                                            10001, QStringLiteral("山东"), mobile, done, fail);
        });
        EXPECT_EQ(auth.json().value(QStringLiteral("status")).toInt(-1), 0) << auth.body.data();
    }
    const Outcome detail = run([](auto done, auto fail) {
        QEVHttpEngine::getAppDetailWithAppid(QStringLiteral("app1"), QStringLiteral("appkey1"),
                                             10001, QString(), done, fail);
    });
    // This is the address registered for app1 in SetUp.
    EXPECT_EQ(detail.json().value(QStringLiteral("ipaUrl")).toString(),
              QStringLiteral("https://apps.example/open"));
    const Outcome unknown = run([](auto done, auto fail) {
        // The app id exists but the key does not belong to it.
        QEVHttpEngine::getAppDetailWithAppid(QStringLiteral("app1"), QStringLiteral("nope"), 10001,
                                             QString(), done, fail);
    });
    EXPECT_NE(unknown.json().value(QStringLiteral("status")).toInt(), 0);

    const Outcome shared = run([](auto done, auto fail) {
        // The text and the link contain &, = and +, which would split or alter the form if they
        // were not encoded on the way out. The stored entry is compared below to show that the
        // text comes back unchanged.
        QEVHttpEngine::shareWithForumIds({41, 42, 43}, QStringLiteral("看这个 a&b=c+d"),
                                         QStringLiteral("标题"), QStringLiteral("http://x/?q=1&r=2"),
                                         QStringLiteral("1"), 10001, done, fail);
    });
    // Here a status of 1 means success, whereas the app authorisation above reports success as 0.
    EXPECT_EQ(shared.json().value(QStringLiteral("status")).toInt(), 1);
    ASSERT_EQ(service->shares().size(), 1);
    const QJsonObject entry = service->shares().at(0).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("content")).toString(), QStringLiteral("看这个 a&b=c+d"));
    EXPECT_EQ(entry.value(QStringLiteral("forumId")).toString(), QStringLiteral("41,42,43"));

    const Outcome points = run([](auto done, auto fail) {
        QEVHttpEngine::getMyScoresWithMobile(kMobile, 2, done, fail);
    });
    // The scores travel as JSON strings; toString() on a number would give an empty string and
    // fail.
    EXPECT_EQ(points.json().value(QStringLiteral("markNum")).toString(), QStringLiteral("120"));
    EXPECT_EQ(points.json().value(QStringLiteral("oldscore")).toString(), QStringLiteral("80"));
}

TEST_F(QEVHttpEngineTest, PartnerUploadPollAndHistory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("question.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no real JPEG; only its size matters to the checks below.
    file.write(QByteArray(200000, 'j'));
    file.close();

    qint64 lastSent = 0;
    const Outcome submitted = run([&](auto done, auto fail) {
        QEVHttpEngine::submitQuestionImageWithUserId(
            10001, path, QStringLiteral("question.jpg"),
            [&](QEVHttpRequest* request) {
                ASSERT_NE(request, nullptr);
                // Keeps the largest figure seen, so a later, smaller report cannot lower it.
                QObject::connect(request, &QEVHttpRequest::uploadProgress,
                                 [&](qint64 sent, qint64) { lastSent = std::max(lastSent, sent); });
            },
            done, fail);
    });
    ASSERT_FALSE(submitted.error);
    // The upload is larger than the picture because the form around it counts towards the bytes
    // sent.
    EXPECT_GT(lastSent, 200000);
    const qint64 id = submitted.json()
                          .value(QStringLiteral("result"))
                          .toObject()
                          .value(QStringLiteral("image_search_id"))
                          .toInteger();
    ASSERT_EQ(partner->questions().size(), 1);
    EXPECT_EQ(partner->questions().at(0).picture.size(), 200000);
    EXPECT_EQ(partner->questions().at(0).imageSearchId, id);

    // The partner answers "not yet" once, then the answer.
    for (const int expected : {0, 1}) {
        const Outcome poll = run([&](auto done, auto fail) {
            QEVHttpEngine::getImageSearchResultWithUserId(10001, QString::number(id), done, fail);
        });
        // An empty result array would also read as 0 here, so it is the second poll, expecting 1,
        // that proves an entry came back.
        const QJsonObject first =
            poll.json().value(QStringLiteral("result")).toArray().at(0).toObject();
        EXPECT_EQ(first.value(QStringLiteral("is_figured_out")).toInt(), expected);
    }
    const Outcome history = run([](auto done, auto fail) {
        QEVHttpEngine::getImageSearchHistoryWithLastImageSearchId(0, 10001, done, fail);
    });
    EXPECT_EQ(history.json().value(QStringLiteral("result")).toArray().size(), 1);

    // A key that does not sign the user id is refused.
    const Outcome refused = run([](auto done, auto fail) {
        // The history call of the engine takes no key from its caller, so the request is put
        // together by hand to carry a wrong one.
        QEVHttpEngine::requestWithParams(
            {{QStringLiteral("co_id"), QStringLiteral("velkanor")},
             {QStringLiteral("user_id"), QStringLiteral("10001")},
             {QStringLiteral("last_image_search_id"), QStringLiteral("0")},
             {QStringLiteral("submit_key"), QStringLiteral("BTwrBTw=")}},
            QStringLiteral("/cooperation_interface/image_search_history_co/"),
            FalenConfig::instance().string(QStringLiteral("server/partnerBase")),
            QStringLiteral("POST"), done, fail);
    });
    EXPECT_NE(refused.json().value(QStringLiteral("status")).toInt(), 0);
}

TEST_F(QEVHttpEngineTest, RequestsThatCannotBeBuiltFailWithoutSending)
{
    bool operationCalled = false;
    // Starts as a non-null marker that is never dereferenced, so finding null afterwards proves
    // that the callback was handed null and was not merely skipped.
    QEVHttpRequest* seen = reinterpret_cast<QEVHttpRequest*>(1);
    const Outcome missing = run([&](auto done, auto fail) {
        QEVHttpEngine::submitQuestionImageWithUserId(
            10001, QStringLiteral("/nonexistent/q.jpg"), QStringLiteral("q.jpg"),
            [&](QEVHttpRequest* request) {
                operationCalled = true;
                seen = request;
            },
            done, fail);
    });
    // The request callback runs even when the picture cannot be read, so code that passes one must
    // expect a null pointer.
    EXPECT_TRUE(operationCalled);
    EXPECT_EQ(seen, nullptr);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->message, QStringLiteral("图片文件无法读取"));
    EXPECT_TRUE(partner->questions().isEmpty());

    // A base address that is not HTTP must end in the failure callback; if neither callback came,
    // run() would wait its full ten seconds.
    FalenConfig::instance().set(QStringLiteral("server/httpBase"), QStringLiteral("file:///etc"));
    const Outcome badHost = run([](auto done, auto fail) {
        QEVHttpEngine::getAdWithUserId(1, done, fail);
    });
    ASSERT_TRUE(badHost.error);

    // Nothing listens here any more: a transport error, never a completion.
    QTcpServer closed;
    // Listening without a port number lets the system choose a free one. Closing the server
    // straight away leaves a port where a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    FalenConfig::instance().set(QStringLiteral("server/httpBase"),
                                QStringLiteral("http://127.0.0.1:%1").arg(port));
    const Outcome refused = run([](auto done, auto fail) {
        QEVHttpEngine::getAdWithUserId(1, done, fail);
    });
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_EQ(refused.error->message, QStringLiteral("无法连接到服务器，请稍后再试"));
}

TEST(QEVHttpErrorTest, EveryTransportFailureIsDescribedInChinese)
{
    // The user reads these in an alert: no code of the engine may reach him as its English text.
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < errors.keyCount(); ++i) {
        // Each code is tried with no HTTP status and with a client and a server error, since the
        // status can affect the text.
        for (int status : {0, 404, 503}) {
            const QString text =
                QEVHttpError::descriptionForNetworkError(errors.value(i), status);
            EXPECT_FALSE(text.isEmpty()) << errors.key(i);
            EXPECT_FALSE(text.contains(latin)) << errors.key(i) << " " << qPrintable(text);
        }
    }
    // What the status adds where the transport itself did not fail.
    EXPECT_EQ(QEVHttpError::descriptionForNetworkError(QNetworkReply::InternalServerError, 500),
              QStringLiteral("服务器出错（500），请稍后再试"));
}
