/*
 * Starts the local service and checks that it listens on the ports it should. The first test lets
 * the DevServer helper start it and connects to the TCP port reported. The second runs the
 * executable itself, because it needs a configuration file and no port options, and compares
 * everything printed up to the ready line.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DevServerStartTest, ListensOnLoopbackAndReportsItsPort)
{
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.tcpPort());
    EXPECT_TRUE(socket.waitForConnected(5000));
}

// Started without port options, the service listens where the client's configuration looks for
// it: the compiled defaults, or here a file both are given (free ports, so the test runs beside
// a service on the defaults).
TEST(DevServerStartTest, WithoutPortOptionsListensWhereTheClientLooks)
{
    QList<quint16> ports;
    {
        // Port 0 lets the system pick a free port, and holding all three listeners open together
        // makes the ports differ. The inner scope closes them before the service has to bind the
        // same ports.
        QTcpServer probes[3];
        for (QTcpServer& probe : probes) {
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            ports << probe.serverPort();
        }
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("client.ini"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[server]\ntcpPort=%1\nhttpBase=http://127.0.0.1:%2\n"
                              "partnerBase=http://127.0.0.1:%3\n")
                   .arg(ports.at(0))
                   .arg(ports.at(1))
                   .arg(ports.at(2))
                   .toUtf8());
    // Closing writes out the buffered text before the service reads the file.
    file.close();

    QProcess service;
    service.start(QStringLiteral(FALEN_DEVSERVER_PATH),
                  {QStringLiteral("--config"), config, QStringLiteral("--fixture"),
                   falen::test::schoolFixturePath()});
    ASSERT_TRUE(service.waitForStarted(10000));
    QString printed;
    // Output can arrive in parts, so it is collected until the ready line is there. The wait also
    // ends when the process exits or stays silent for 15 seconds.
    while (!printed.contains(QStringLiteral("ready\n")) && service.waitForReadyRead(15000))
        printed += QString::fromUtf8(service.readAllStandardOutput());
    service.kill();
    service.waitForFinished(3000);
    EXPECT_EQ(printed,
              QStringLiteral("tcp %1\nhttp %2\npartner %3\nready\n")
                  .arg(ports.at(0))
                  .arg(ports.at(1))
                  .arg(ports.at(2)))
        << qPrintable(QString::fromUtf8(service.readAllStandardError()));
}
