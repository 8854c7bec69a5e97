#include "support/TestSupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

TEST(DevServerStartTest, ListensOnLoopbackAndReportsItsPort)
{
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.tcpPort());
    EXPECT_TRUE(socket.waitForConnected(5000));
}
