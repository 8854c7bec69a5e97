/*
 * Starts the local service with a temporary pictures folder and reads that folder back over HTTP.
 * One lambda builds the addresses and another turns each request into a status, a body and a count
 * of progress reports, the values on which the checks for whole, slow and refused pictures rest.
 * The folders are declared before the server, so they are removed only after it is gone.
 */
#include "support/TestSupport.h"

#include "devserver/http/DevHttpService.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using falen::devserver::DevHttpService;

// The local service serves a test folder's pictures: whole, in slow pieces, or not at all.
TEST(DevPicturesRouteTest, ServesTheFolderWholeOrInPiecesAndNothingElse)
{
    QTemporaryDir folder;
    // 64 * 1024 gives 65536 bytes, so a lost or doubled piece shows as a wrong length when a body
    // is compared with them.
    const QByteArray bytes(64 * 1024, 'p');
    QFile file(folder.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("secret.jpg")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();

    falen::test::DevServer server({QStringLiteral("--pictures"), folder.path()});
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    const auto url = [&](const QString& path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort())
                    + QString::fromLatin1(DevHttpService::kPicturesPath) + path);
    };
    QNetworkAccessManager network;
    struct Fetched {
        int status = 0;
        QByteArray body;
        int progressReports = 0;
    };
    const auto fetch = [&](const QUrl& address) {
        Fetched fetched;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&fetched](qint64 received, qint64) {
                             // Reports made before a byte has arrived do not count as progress.
                             if (received > 0)
                                 ++fetched.progressReports;
                         });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        // Without an HTTP answer the attribute is empty and toInt() gives 0, which matches neither
        // 200 nor 404.
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetched.body = reply->readAll();
        return fetched;
    };

    const Fetched whole = fetch(url(QStringLiteral("photo.jpg")));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, bytes);

    const Fetched slow = fetch(url(QStringLiteral("slow/photo.jpg")));
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.body, bytes);
    // The network stack may join pieces that arrive close together into one report, so half as
    // many reports as pieces are enough.
    EXPECT_GE(slow.progressReports, DevHttpService::kSlowPieces / 2);

    // Both temporary folders share a parent, so the second path leads to a file that exists. Its
    // slashes are written %2F because QUrl keeps them encoded, and the ".." reaches the service
    // instead of being resolved by the client.
    const QString escapes[] = {
        QStringLiteral("missing.jpg"),
        QStringLiteral("..%2F") + QFileInfo(outside.path()).fileName()
            + QStringLiteral("%2Fsecret.jpg"),
        QStringLiteral(".hidden"),
    };
    for (const QString& path : escapes)
        EXPECT_EQ(fetch(url(path)).status, 404) << qPrintable(path);
}
