/*
 * Checks the portal pages over HTTP and the effect of a password change on the sign-in over TCP.
 * Both ports belong to one server, so a password posted to the page has to count for the next
 * login packet. Each HTTP answer goes through wait(), and each login gets a connection of its own
 * through signInResult(). The steps of the second test depend on their order: the refusals run
 * while the first password still holds, and the accepted change ends that.
 */
#include "devserver/DevRawClient.h"
#include "devserver/http/DevPortalPages.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using falen::devserver::DevPortalPages;
using namespace falen::devserver::test;

namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
};

// Takes ownership of the reply and deletes it on return, after the status and the body have been
// copied out. A timeout is recorded as a test failure but does not stop the caller, which then
// sees status 0 if no HTTP answer came.
Fetched wait(QNetworkReply* started)
{
    const std::unique_ptr<QNetworkReply> reply(started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// The result of the sign-in of an account on a connection of its own (0: signed in).
int signInResult(quint16 port, qint64 userId, const QString& password)
{
    RawClient client(port);
    client.send(loginRequest(userId, password, QStringLiteral("DEV-%1").arg(userId)));
    // Packets with another command are dropped whole and the next one is read. The loop ends with
    // -1 once next() has waited its default 5000 ms without a frame.
    while (std::optional<QEVMessagePacket> reply = client.next()) {
        if (reply->readShort() == 0x1102)
            return reply->readShort();
    }
    return -1;
}

} // namespace

// The pages the client opens without a user: a guest's study portal at its default address and
// the password recovery of the sign-in screen.
TEST(DevPortalPagesTest, AGuestsStudyPortalAndThePasswordRecoveryAreServed)
{
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    QNetworkAccessManager network;
    // The expected texts are UTF-8 literals, so both they and the body are decoded with fromUtf8()
    // before they are compared.
    const struct {
        const char* path;
        const char* shows;
    } pages[] = {{"/apps/resource/ResourceClient/index", "访客您好"},
                 {"/UserPwd/index/area/240", "<h1>找回密码</h1>"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        const Fetched fetched = wait(network.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.httpPort()).arg(page.path)))));
        EXPECT_EQ(fetched.status, 200);
        EXPECT_TRUE(QString::fromUtf8(fetched.body).contains(QString::fromUtf8(page.shows)));
    }
}

// The password change takes the current password only, and the next sign-in needs the new one.
TEST(DevPortalPagesTest, APasswordChangeNeedsTheOldPasswordAndTheNextSignInTheNewOne)
{
    // The configuration is reset before the token key is read from it. The service has to accept a
    // token made with this key, or the change further down would be refused.
    FalenConfig::resetForTesting();
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    QEVUserTokenFields user;
    user.mobile = QStringLiteral("13900000001");
    // The change request names no account outside the token, so this uid has to be the account
    // that signInResult() signs in as.
    user.uid = 3001;
    const std::optional<QString> token =
        QEVUserToken::make(user, FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    ASSERT_TRUE(token);

    QNetworkAccessManager network;
    const auto change = [&](const QString& token, const QString& oldPassword,
                            const QString& newPassword) {
        // The path and the token are filled in by one arg() call with two values, so a percent
        // sign inside either is not taken for a placeholder.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2/sid/%3")
                                         .arg(server.httpPort())
                                         .arg(QLatin1String(DevPortalPages::kPasswordChangePath),
                                              token)));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        // As the page's script writes the form: every field percent-encoded, "+" among them.
        const QByteArray form = "old=" + QUrl::toPercentEncoding(oldPassword)
            + "&new=" + QUrl::toPercentEncoding(newPassword);
        const Fetched fetched = wait(network.post(request, form));
        // A refused change also answers with HTTP 200; the outcome is in the JSON, where status 1
        // means changed and 0 refused.
        EXPECT_EQ(fetched.status, 200);
        return QJsonDocument::fromJson(fetched.body).object();
    };

    // Each row spoils one part of a valid change: a wrong old password, an empty old one, an empty
    // new one, and a token that is none.
    const struct {
        QString token;
        const char* oldPassword;
        const char* newPassword;
        const char* refusal;
    } refused[] = {
        {*token, "demo12345", "neu+Pass 1", "原密码错误，请重新输入"},
        {*token, "", "neu+Pass 1", "请输入原密码"},
        {*token, "demo1234", "", "请输入新密码"},
        {QStringLiteral("not-a-token"), "demo1234", "neu+Pass 1", "登录已失效，请重新登录"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal);
        const QJsonObject answer = change(c.token, QString::fromUtf8(c.oldPassword),
                                          QString::fromUtf8(c.newPassword));
        // The default of -1 keeps an answer without a numeric status from passing as a refusal
        // with 0.
        EXPECT_EQ(answer.value(QStringLiteral("status")).toInt(-1), 0);
        EXPECT_EQ(answer.value(QStringLiteral("msg")).toString(), QString::fromUtf8(c.refusal));
    }
    // After four refusals the first password must still sign in, which shows that none of them
    // changed it.
    EXPECT_EQ(signInResult(server.tcpPort(), 3001, QStringLiteral("demo1234")), 0);

    // The new password travels as neu%2BPass%201. A bare "+" would be read as a space in this
    // content type, and the sign-in with the new password below would fail.
    const QJsonObject done =
        change(*token, QStringLiteral("demo1234"), QStringLiteral("neu+Pass 1"));
    EXPECT_EQ(done.value(QStringLiteral("status")).toInt(), 1);
    EXPECT_NE(signInResult(server.tcpPort(), 3001, QStringLiteral("demo1234")), 0);
    EXPECT_EQ(signInResult(server.tcpPort(), 3001, QStringLiteral("neu+Pass 1")), 0);
    // The old password no longer changes it back.
    EXPECT_EQ(change(*token, QStringLiteral("demo1234"), QStringLiteral("demo1234"))
                  .value(QStringLiteral("status"))
                  .toInt(-1),
              0);
}
