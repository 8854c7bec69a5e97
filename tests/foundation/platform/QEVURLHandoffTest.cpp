#include "foundation/platform/QEVURLHandoff.h"

#include <QLocalSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(QEVURLHandoffTest, HandsURLsToTheRunningClientOnly)
{
    EXPECT_FALSE(QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://x")), 200));

    QList<QUrl> received;
    QEVURLHandoff running;
    ASSERT_TRUE(running.listen([&](const QUrl& url) { received << url; }));
    QEVURLHandoff second;
    EXPECT_FALSE(second.listen([](const QUrl&) {}));

    const QUrl url(QStringLiteral("partnerapp://request?sid=abc%20d&x=班级"));
    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.value(0), url);

    // Junk and over-long input is dropped without reaching the client.
    for (const QByteArray& junk :
         {QByteArray("no scheme\n"), QByteArray("\n"),
          QByteArray(QEVURLHandoff::kMaxURLBytes + 10, 'a') + '\n'}) {
        QLocalSocket socket;
        socket.connectToServer(QEVURLHandoff::serverName());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(junk);
        socket.waitForBytesWritten(2000);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    }
    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://last"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received.value(1), QUrl(QStringLiteral("falen://last")));
}

} // namespace
