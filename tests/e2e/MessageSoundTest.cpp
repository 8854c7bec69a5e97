// The new-message sound of the client program itself, on a sound server of the test's own: every
// text another parent sends sounds once in the room, also after the sound server went away and
// came back while the client ran.
#include "devserver/DevRawClient.h"
#include "support/PrivateSoundServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using falen::test::PrivateSoundServer;

constexpr int kListenRate = 8000;

// Records what the room hears, as raw 8 kHz samples, into a file until it goes.
class RoomListener {
public:
    RoomListener(const PrivateSoundServer& server, const QString& path)
    {
        m_process.setProcessEnvironment(server.environment());
        m_process.start(QStringLiteral("parecord"),
                        {QStringLiteral("--device=room.monitor"), QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=%1").arg(kListenRate),
                         QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"), path});
        m_process.waitForStarted();
    }
    ~RoomListener()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// What a recording has heard so far: the sounds in it (loud stretches, each after a tenth of a
// second of quiet) and how long the room has been quiet since the last of them, by the
// recording's own timing. The listener's first samples come a while after it starts.
struct Heard {
    bool recording = false;
    int sounds = 0;
    int quietMs = 0;
};

Heard heardIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pcm = file.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    constexpr qsizetype kWindow = kListenRate / 100;
    Heard heard;
    heard.recording = !pcm.isEmpty();
    int quietWindows = 10;
    for (qsizetype at = 0; at + kWindow <= pcm.size() / 2; at += kWindow) {
        double sum = 0;
        for (qsizetype i = at; i < at + kWindow; ++i)
            sum += double(samples[i]) * samples[i];
        const bool loud = std::sqrt(sum / double(kWindow)) > 500;
        if (loud && quietWindows >= 10)
            ++heard.sounds;
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    heard.quietMs = quietWindows * 10;
    return heard;
}

//! Waits until the room has heard `sounds` sounds and then been quiet for `quietMs`.
bool waitToHear(const QString& path, int sounds, int quietMs)
{
    return QTest::qWaitFor(
        [&] {
            const Heard heard = heardIn(path);
            return heard.sounds >= sounds && heard.quietMs >= quietMs;
        },
        30000);
}

} // namespace

TEST(MessageSoundTest, TwentyTextsMakeTwentySoundsAsTheSoundServerComesAndGoes)
{
    if (!PrivateSoundServer::available()
        || QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty())
        GTEST_SKIP() << "no sound server to start on this machine";
    QTemporaryDir folder;
    PrivateSoundServer sounds(folder.path());
    ASSERT_TRUE(sounds.start());

    falen::test::DevServer server;
    ASSERT_TRUE(server.isRunning());
    const falen::test::DemoAccount demo = falen::test::demoAccount();
    const QString config = folder.filePath(QStringLiteral("client.ini"));
    ASSERT_TRUE(falen::test::writeSignedInClientConfig(config, server, demo));

    QProcess client;
    QProcessEnvironment environment = sounds.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(falen::test::clientProgramPath(),
                 {QStringLiteral("--config"), config, QStringLiteral("--documents"),
                  folder.filePath(QStringLiteral("client"))});
    QByteArray output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += client.readAll();
            return output.contains("main shell shown") || client.state() == QProcess::NotRunning;
        },
        30000)
                && output.contains("main shell shown"))
        << output.constData();

    const auto other = falen::devserver::test::signedInClient(server.tcpPort(), 3002,
                                                              QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    // Each text is sent once the room has heard the one before and been quiet a while, however
    // long the machine takes to deliver and sound it.
    QList<int> heard;
    for (int part = 0; part < 2; ++part) {
        const QString recording = folder.filePath(QStringLiteral("room%1.raw").arg(part));
        {
            RoomListener listener(sounds, recording);
            // Whatever the sign-in sounded has come and gone before the first text.
            ASSERT_TRUE(waitToHear(recording, 0, 1000));
            const int before = heardIn(recording).sounds;
            for (int i = 0; i < 10; ++i) {
                const int number = part * 10 + i + 1;
                other->send(falen::devserver::test::textRequest(
                    100 + number, 3001, QStringLiteral("第%1条").arg(number)));
                // The other parent reads its replies, so nothing waits on it.
                while (other->next(50)) {
                }
                ASSERT_TRUE(waitToHear(recording, before + i + 1, 300))
                    << "text " << number << ": " << heardIn(recording).sounds - before
                    << " sounds";
            }
            // A sound the last text made twice would have come by now.
            ASSERT_TRUE(waitToHear(recording, before + 10, 1500));
            heard << heardIn(recording).sounds - before;
        }
        if (part == 0) {
            // The sound server goes and comes back between two texts.
            sounds.stop();
            ASSERT_TRUE(sounds.start());
        }
    }
    output += client.readAll();
    EXPECT_EQ(heard, (QList<int>{10, 10})) << output.constData();
    EXPECT_FALSE(output.contains("sounds:")) << output.constData();

    client.kill();
    client.waitForFinished(5000);
}
