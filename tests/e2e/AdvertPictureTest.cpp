/*
 * Fetches the advert for user 3001 through the client's own HTTP engine, then loads the two
 * addresses in its JSON reply with a separate network manager, so each check rests on what the
 * reply before it held.
 */
#include "network/QEVHttpEngine.h"

#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

// The advert the local service offers points at a picture and a page it serves itself, on its
// own port.
TEST(AdvertPictureTest, AdvertPictureAndPageAreServedByTheLocalService) {
    FalenConfig::resetForTesting();
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    server.configureClient();

    // Both callbacks set the flag, so a failed request ends the wait at once; body then stays
    // empty, parses to an empty object, and isOpen reads 0 instead of 1.
    bool done = false;
    QByteArray body;
    QEVHttpEngine::getAdWithUserId(
        3001, [&](const QByteArray& reply) { body = reply, done = true; },
        [&](const QEVHttpError&) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    const QJsonObject advert = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(advert.value(QStringLiteral("isOpen")).toInt(), 1);
    const QUrl picture(advert.value(QStringLiteral("imageUrl")).toString());
    EXPECT_EQ(picture.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(picture.port(), server.httpPort());

    QNetworkAccessManager network;
    // Declared after the manager, the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(picture)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    // Qt reports HTTP statuses such as 404 as errors too, so this also covers a missing picture.
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << qPrintable(reply->errorString());
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("image/png"));
    // Decoding the bytes as PNG proves the content, which the header alone cannot.
    const QImage image = QImage::fromData(reply->readAll(), "PNG");
    EXPECT_FALSE(image.isNull());

    const QUrl page(advert.value(QStringLiteral("url")).toString());
    EXPECT_EQ(page.port(), server.httpPort());
    std::unique_ptr<QNetworkReply> pageReply(network.get(QNetworkRequest(page)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageReply->isFinished(); }, 10000));
    EXPECT_EQ(pageReply->error(), QNetworkReply::NoError) << qPrintable(pageReply->errorString());
    QEVHttpEngine::resetForTesting();
    FalenConfig::resetForTesting();
}
