// The client program itself: `falen URL` while a client of the same documents folder runs hands
// the URL to that client and ends; the web engine, which the program does not load at start, is
// loaded and started once the signed-in shell is idle, and finds in the program all it calls.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void startClient(QProcess& client, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(falen::test::clientProgramPath(), args);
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

// One client per documents folder: a second start ends at once and the first goes on alone; a
// client killed outright leaves the folder free for the next start.
TEST(AppProcessTest, ASecondStartOnTheFolderEndsAndAKilledClientLeavesItFree)
{
    QTemporaryDir documents;
    const QStringList base = {QStringLiteral("--documents"), documents.path()};
    const auto startAndWait = [&](QProcess& client) {
        startClient(client, base);
        QByteArray output;
        const bool started = QTest::qWaitFor(
            [&] {
                output += client.readAll();
                return output.contains("analytics: started");
            },
            15000);
        EXPECT_TRUE(started) << output.constData();
        return started;
    };
    QProcess first;
    ASSERT_TRUE(startAndWait(first));

    QProcess second;
    startClient(second, base);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("running already"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
    QProcess third;
    ASSERT_TRUE(startAndWait(third));
    third.kill();
    third.waitForFinished(5000);
}

TEST(AppProcessTest, TheSignedInClientLoadsAndStartsTheWebEngineOnceItsShellIsIdle)
{
    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning());
    const falen::test::DemoAccount demo = falen::test::demoAccount(falen::test::schoolFixturePath());
    ASSERT_FALSE(demo.phone.isEmpty());
    QTemporaryDir documents;
    const QString config = documents.filePath(QStringLiteral("client.ini"));
    ASSERT_TRUE(falen::test::writeSignedInClientConfig(config, server, demo));

    QProcess client;
    startClient(client, {QStringLiteral("--config"), config, QStringLiteral("--documents"),
                         documents.filePath(QStringLiteral("client"))});
    QByteArray output;
    const auto saw = [&](const char* text) {
        return QTest::qWaitFor(
            [&] {
                output += client.readAll();
                return output.contains(text) || client.state() == QProcess::NotRunning;
            },
            30000)
               && output.contains(text);
    };
    ASSERT_TRUE(saw("main shell shown")) << output.constData();
    EXPECT_FALSE(output.contains("web engine library loaded")) << output.constData();
    // The program exports what the library calls back into; a library it could not load would
    // have stopped it.
    ASSERT_TRUE(saw("web engine library loaded")) << output.constData();
    QTest::qWait(500);
    output += client.readAll();
    EXPECT_EQ(client.state(), QProcess::Running) << output.constData();

    client.kill();
    client.waitForFinished(5000);
}

// The web engine's library calls back into the program, which exports only what its own code
// uses: a class the library alone uses would be missing at the call, and end the program there.
TEST(AppProcessTest, WhatTheWebEngineLibraryCallsInTheProgramIsThere)
{
    const QDir build = QFileInfo(falen::test::clientProgramPath()).dir();
    const auto symbols = [](const QStringList& args) {
        QProcess nm;
        nm.start(QStringLiteral("nm"), QStringList{QStringLiteral("-D")} + args);
        EXPECT_TRUE(nm.waitForFinished(30000));
        QSet<QString> names;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (!fields.isEmpty() && !fields.last().isEmpty())
                names.insert(QString::fromLatin1(fields.last()));
        }
        return names;
    };
    const QSet<QString> exported =
        symbols({QStringLiteral("--defined-only"), falen::test::clientProgramPath()});
    ASSERT_FALSE(exported.isEmpty());
    // The client's own names: its classes, its toolbox and its configuration.
    static const QRegularExpression own(QStringLiteral("QEV|Utils|FalenConfig|lcFalen"));
    QStringList missing;
    for (const QString& name : symbols({QStringLiteral("--undefined-only"),
                                        build.filePath(QStringLiteral("libfalen_webengine.so"))})) {
        if (name.contains(own) && !exported.contains(name))
            missing << name;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}
