// The voice's microphone and loudspeaker through the desktop's sound server. Without a server
// (as on the test machines) a recording fails to start and a voice ends at once; where a server
// of the test's own can be started, one that comes, goes and comes back while the client runs is
// followed, and the microphone hands out its samples in small pieces.
#include "foundation/platform/QEVRecordingPlatform.h"
#include "support/VoiceSamples.h"
#include "ui/platform/QEVPulseSinkOutput.h"
#include "ui/platform/QEVPulseSourceCapture.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLAudioRecorder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A sound server of the test's own: its output sounds into a null device whose sound its one
// microphone hears, so what the loudspeaker plays comes back through the microphone.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder)
        : m_folder(folder)
    {
    }
    ~PrivateSoundServer() { stop(); }

    QString address() const { return QStringLiteral("unix:") + socket(); }

    bool start()
    {
        QFile script(m_folder + QStringLiteral("/server.pa"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(
            // The socket comes last, so that once it shows the devices are there.
            QStringLiteral("load-module module-null-sink sink_name=room\n"
                           "load-module module-remap-source master=room.monitor "
                           "source_name=microphone\n"
                           "set-default-sink room\n"
                           "set-default-source microphone\n"
                           "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                .arg(socket())
                .toUtf8());
        script.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                         QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error")});
        return m_process.waitForStarted()
               && QTest::qWaitFor([this] { return QFile::exists(socket()); }, 10000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
        QFile::remove(socket());
    }

private:
    QString socket() const { return m_folder + QStringLiteral("/native"); }

    QString m_folder;
    QProcess m_process;
};

class QEVPulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousServer = qgetenv("PULSE_SERVER");
        // Nothing answers there until a test starts its own server.
        qputenv("PULSE_SERVER", m_server.address().toUtf8());
        FLAudioDevices::setCaptureFactory([] { return std::make_unique<QEVPulseSourceCapture>(); });
        FLAudioDevices::setOutputFactory([] { return std::make_unique<QEVPulseSinkOutput>(); });
    }
    void TearDown() override
    {
        FLAudioRecorder::resetForTesting();
        FLAudioPlayer::resetForTesting();
        FLAudioDevices::setCaptureFactory({});
        FLAudioDevices::setOutputFactory({});
        m_server.stop();
        if (m_previousServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_previousServer);
    }

    QEVRecordingPlatform m_platform;
    QTemporaryDir m_folder;
    PrivateSoundServer m_server{m_folder.path()};
    QByteArray m_previousServer;
};

// The WAV image of `msec` of a loud 1 kHz tone.
QByteArray toneImage(int msec)
{
    const int frames = msec * FLAudioConvert::kSampleRate / 1000 / FLAudioConvert::kSamplesPerFrame;
    QByteArray wav;
    WriteWAVEHeader(wav, frames);
    for (int i = 0; i < frames * FLAudioConvert::kSamplesPerFrame; ++i) {
        const auto sample = qint16(std::lround(
            16000 * std::sin(2 * M_PI * 1000 * i / double(FLAudioConvert::kSampleRate))));
        wav.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return wav;
}

} // namespace

TEST_F(QEVPulseAudioTest, WithoutASoundServerARecordingFailsToStartAndAVoiceEndsAtOnce)
{
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());

    struct Recording : FLAudioRecorderDelegate {
        void didStartRecord() override { events << QStringLiteral("start"); }
        void didRecordFailedWithError(qint64 code) override
        {
            events << QStringLiteral("fail:%1").arg(code);
        }
        QStringList events;
    } recording;
    FLAudioRecorder::resetForTesting();
    FLAudioRecorder::shareRecorder()->setDelegate(&recording);
    FLAudioRecorder::shareRecorder()->startRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.events.isEmpty(); }, 5000));
    EXPECT_EQ(recording.events, QStringList{QStringLiteral("fail:1")});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.amr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FLAudioConvert::amrDataFromWaveData(QByteArray(16000, '\0')));
    file.close();
    struct Listening : FLAudioPlayerDelegate {
        void didStartPlay() override { events << QStringLiteral("start"); }
        void didFailPlay(Failure) override { events << QStringLiteral("fail"); }
        void didStopPlay() override { events << QStringLiteral("stop"); }
        QStringList events;
    } listening;
    FLAudioPlayer::resetForTesting();
    FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(path, &listening, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening.events.contains("stop"); }, 5000));
    EXPECT_EQ(listening.events, (QStringList{QStringLiteral("fail"), QStringLiteral("stop")}));
}

TEST_F(QEVPulseAudioTest, AServerThatComesGoesAndComesBackIsFollowed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no sound server to start on this machine";
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());
    ASSERT_TRUE(m_server.start());
    EXPECT_TRUE(QEVPulseSourceCapture::hasInputDevice());

    // The microphone hears the loudspeaker, in pieces of a few tens of milliseconds.
    QEVPulseSourceCapture microphone;
    ASSERT_TRUE(microphone.open());
    QList<qsizetype> pieces;
    QByteArray heard;
    bool failed = false;
    ASSERT_TRUE(microphone.start(
        [&](const char* pcm, qsizetype bytes) {
            pieces << bytes;
            heard.append(pcm, bytes);
        },
        [&] { failed = true; }));
    QEVPulseSinkOutput loudspeaker;
    bool ended = false;
    loudspeaker.setFinishedHandler([&] { ended = true; });
    ASSERT_TRUE(loudspeaker.play(toneImage(400)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loudspeaker.currentTime() > 0.1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 3000));
    EXPECT_FALSE(loudspeaker.isPlaying());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::loudness(heard, 0, falen::test::voiceSeconds(heard)) > 1000; },
        3000));
    ASSERT_FALSE(pieces.isEmpty());
    EXPECT_LE(*std::max_element(pieces.cbegin(), pieces.cend()),
              2 * FLAudioConvert::kSampleRate / 10)
        << "pieces of more than 100 ms";

    // The server goes: the microphone fails, and nothing can be opened or played.
    m_server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, 3000));
    microphone.stop();
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());
    EXPECT_FALSE(loudspeaker.play(toneImage(200)));

    // It comes back: the next press finds it.
    ASSERT_TRUE(m_server.start());
    EXPECT_TRUE(QEVPulseSourceCapture::hasInputDevice());
    EXPECT_TRUE(loudspeaker.play(toneImage(200)));
    loudspeaker.stop();
}
