// The client program itself: `falen URL` while a client of the same documents folder runs hands
// the URL to that client and ends.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString clientPath()
{
    return QFileInfo(QStringLiteral(FALEN_DEVSERVER_PATH)).dir().filePath(QStringLiteral("falen"));
}

void startClient(QProcess& client, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(clientPath(), args);
}

} // namespace

TEST(AppProcessTest, AURLOnTheCommandLineReachesTheRunningClient)
{
    QTemporaryDir documents;
    const QStringList base = {QStringLiteral("--documents"), documents.path()};
    QProcess running;
    startClient(running, base);
    QByteArray output;
    const auto saw = [&](const char* text) {
        return QTest::qWaitFor(
            [&] {
                output += running.readAll();
                return output.contains(text);
            },
            15000);
    };
    ASSERT_TRUE(saw("analytics: started")) << output.constData();

    QProcess second;
    startClient(second, base + QStringList{QStringLiteral("falenparent://open?sid=handed-over")});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(saw("partner request received")) << output.constData();

    running.kill();
    running.waitForFinished(5000);
}
