// The voice's microphone and loudspeaker through the desktop's sound server. Without a server
// (as on the test machines), or with one that never answers, a recording fails to start and a
// voice ends, the main thread never waiting for either; where a server of the test's own can be
// started, one that comes, goes and comes back while the client runs is followed, and the
// microphone hands out its samples in small pieces.
#include "foundation/QEVEnvironment.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "sound/QEVPulseAudio.h"
#include "sound/QEVPulseSinkOutput.h"
#include "sound/QEVPulseSourceCapture.h"
#include "support/LoopGaps.h"
#include "support/PrivateSoundServer.h"
#include "support/VoiceSamples.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLAudioRecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

namespace {

using falen::test::PrivateSoundServer;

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
        if (!m_previousDocuments.isNull())
            QEVEnvironment::setDocumentsRoot(m_previousDocuments);
        if (m_previousServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_previousServer);
    }

    //! Recordings are written into a folder of the test's own until it ends.
    void useOwnDocuments()
    {
        m_previousDocuments = QEVEnvironment::documentsRoot();
        QEVEnvironment::setDocumentsRoot(m_documents.path());
    }

    QEVRecordingPlatform m_platform;
    QTemporaryDir m_folder;
    QTemporaryDir m_documents;
    QString m_previousDocuments;
    PrivateSoundServer m_server{m_folder.path()};
    QByteArray m_previousServer;
};

// The WAV image of `msec` of a loud tone.
QByteArray toneImage(int msec, int hz = 1000)
{
    const int frames = msec * FLAudioConvert::kSampleRate / 1000 / FLAudioConvert::kSamplesPerFrame;
    QByteArray wav;
    WriteWAVEHeader(wav, frames);
    for (int i = 0; i < frames * FLAudioConvert::kSamplesPerFrame; ++i) {
        const auto sample = qint16(std::lround(
            16000 * std::sin(2 * M_PI * hz * i / double(FLAudioConvert::kSampleRate))));
        wav.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return wav;
}

// A sound the test plays into the room on a stream of its own, which tells by the room's own
// timing when its first sample sounded there.
class RoomSound {
public:
    ~RoomSound() { QEVPulseAudio::shared().release(m_stream); }

    //! Plays 8 kHz mono samples into the room.
    bool play(const QByteArray& pcm)
    {
        QEVPulseAudio& audio = QEVPulseAudio::shared();
        if (!audio.connect())
            return false;
        QEVPulseAudio::Lock lock(audio);
        m_stream = audio.newVoiceStream();
        if (!m_stream)
            return false;
        pa_stream_set_state_callback(
            m_stream, [](pa_stream*, void*) { QEVPulseAudio::shared().wake(); }, nullptr);
        pa_buffer_attr attributes;
        attributes.maxlength = quint32(-1);
        attributes.tlength = quint32(2 * FLAudioConvert::kSampleRate / 50);
        attributes.prebuf = quint32(-1);
        attributes.minreq = quint32(-1);
        attributes.fragsize = quint32(-1);
        m_bytes = pcm.size();
        return pa_stream_connect_playback(m_stream, "room", &attributes, PA_STREAM_ADJUST_LATENCY,
                                          nullptr, nullptr)
                   == 0
               && audio.waitUntilReady(m_stream)
               && pa_stream_write(m_stream, pcm.constData(), size_t(pcm.size()), nullptr, 0,
                                  PA_SEEK_RELATIVE)
                      == 0;
    }

    //! When its first sample sounded, in microseconds of the wall clock; empty while the room
    //! has taken none or all of it (the room's timing then says nothing of the start).
    std::optional<qint64> startedUs()
    {
        QEVPulseAudio& audio = QEVPulseAudio::shared();
        QEVPulseAudio::Lock lock(audio);
        if (!m_stream
            || !audio.finish(pa_stream_update_timing_info(
                m_stream, [](pa_stream*, int, void*) { QEVPulseAudio::shared().wake(); },
                nullptr)))
            return std::nullopt;
        const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
        if (!timing || timing->read_index_corrupt || timing->read_index <= 0
            || timing->read_index >= m_bytes)
            return std::nullopt;
        // What the room has taken sounds once what it holds already has sounded.
        const qint64 soundedUs = timing->read_index * qint64(PA_USEC_PER_SEC)
                                     / (2 * FLAudioConvert::kSampleRate)
                                 - qint64(timing->sink_usec);
        return qint64(pa_timeval_load(&timing->timestamp)) - soundedUs;
    }

private:
    pa_stream* m_stream = nullptr;
    qint64 m_bytes = 0;
};

//! How punctual the machine is while it lives: the longest a timer due every 5 ms on `thread`
//! (this one when left out) was kept waiting past its time. A loaded machine runs the recorder's
//! thread late as well, and what it then heard may sit a little later than it sounded.
class Punctuality {
public:
    explicit Punctuality(QThread* thread = nullptr)
        : m_timer(new QTimer)
    {
        m_clock.start();
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_lateMs = std::max<qint64>(m_lateMs, now - m_lastTickMs - kTickMs);
            m_lastTickMs = now;
        });
        if (thread)
            m_timer->moveToThread(thread);
        QMetaObject::invokeMethod(m_timer, [timer = m_timer] { timer->start(kTickMs); },
                                  connection());
    }
    ~Punctuality()
    {
        QMetaObject::invokeMethod(m_timer, [timer = m_timer] { delete timer; }, connection());
    }
    Punctuality(const Punctuality&) = delete;
    Punctuality& operator=(const Punctuality&) = delete;

    double lateSeconds() const
    {
        return double(std::max<qint64>(m_lateMs, m_clock.elapsed() - m_lastTickMs - kTickMs))
               / 1000.0;
    }

private:
    Qt::ConnectionType connection() const
    {
        return m_timer->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                              : Qt::BlockingQueuedConnection;
    }

    static constexpr int kTickMs = 5;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastTickMs = 0;
    std::atomic<qint64> m_lateMs = 0;
};

//! Where a 1 kHz tone of amplitude 16000 starts in 8 kHz samples, in seconds; negative when
//! it is not there.
double toneStart(const QByteArray& pcm)
{
    constexpr double kWindow = 0.01;
    for (double at = 0; at + kWindow <= falen::test::voiceSeconds(pcm); at += 0.0005) {
        // A window half into the tone holds half its amplitude.
        if (falen::test::toneAmplitude(pcm, at, at + kWindow, 1000) > 8000)
            return at + kWindow / 2;
    }
    return -1;
}

} // namespace

// No server, or one that takes the connection and never answers: a press finds no microphone, a
// voice ends without sounding, and the main thread never waits for either.
TEST_F(QEVPulseAudioTest, WithoutAnAnsweringServerARecordingFailsToStartAndAVoiceEnds)
{
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.amr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FLAudioConvert::amrDataFromWaveData(QByteArray(16000, '\0')));
    file.close();
    // Connections wait in the socket's backlog, where nothing ever reads them.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(dir.filePath(QStringLiteral("hung"))));

    for (const QByteArray& server : {m_server.address().toUtf8(),
                                     "unix:" + hung.fullServerName().toUtf8()}) {
        SCOPED_TRACE(server.constData());
        qputenv("PULSE_SERVER", server);
        falen::test::LoopGaps gaps;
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

        struct Listening : FLAudioPlayerDelegate {
            void didStartPlay() override { events << QStringLiteral("start"); }
            void didFailPlay(Failure failure) override
            {
                events << (failure == Failure::NoOutput ? QStringLiteral("no-output")
                                                        : QStringLiteral("fail"));
            }
            void didStopPlay() override { events << QStringLiteral("stop"); }
            QStringList events;
        } listening;
        FLAudioPlayer::resetForTesting();
        FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(path, &listening, true);

        const int answerMs = 3 * QEVPulseAudio::kReplyTimeoutMs;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.events.isEmpty(); }, answerMs));
        EXPECT_EQ(recording.events,
                  QStringList{QStringLiteral("fail:%1").arg(RecordFailureNoMicrophone)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening.events.contains("stop"); }, answerMs));
        EXPECT_EQ(listening.events,
                  (QStringList{QStringLiteral("no-output"), QStringLiteral("stop")}));
        EXPECT_LT(gaps.longestMs(), QEVPulseAudio::kReplyTimeoutMs / 4);
        FLAudioRecorder::shareRecorder()->setDelegate(nullptr);
    }
}

TEST_F(QEVPulseAudioTest, AServerThatComesGoesAndComesBackIsFollowed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no sound server to start on this machine";
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());
    ASSERT_TRUE(m_server.start());
    EXPECT_TRUE(QEVPulseSourceCapture::hasInputDevice());
    // How long the server may take to sound, end or answer: a room where nothing played yet
    // sounds the first tone up to two seconds late, and later still on a busy machine.
    constexpr int kServerMs = 10000;

    // The microphone hears the loudspeaker, in pieces of a few tens of milliseconds. A piece is
    // what came since this thread last took one: a thread or a server the machine kept waiting
    // hands over more now and then, so the pieces are judged by the middle one.
    QEVPulseSourceCapture microphone;
    ASSERT_TRUE(microphone.open());
    QList<qsizetype> pieces;
    QByteArray heard;
    bool failed = false;
    ASSERT_TRUE(microphone.start(
        [&](const char* pcm, qsizetype bytes, qint64) {
            pieces << bytes;
            heard.append(pcm, bytes);
        },
        [&] { failed = true; }));
    QEVPulseSinkOutput loudspeaker;
    bool ended = false;
    loudspeaker.setFinishedHandler([&] { ended = true; });
    ASSERT_TRUE(loudspeaker.play(toneImage(400)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loudspeaker.currentTime() > 0.1; }, kServerMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, kServerMs));
    EXPECT_FALSE(loudspeaker.isPlaying());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::loudness(heard, 0, falen::test::voiceSeconds(heard)) > 1000; },
        kServerMs));
    ASSERT_FALSE(pieces.isEmpty());
    QList<qsizetype> sizes = pieces;
    std::sort(sizes.begin(), sizes.end());
    EXPECT_LE(sizes.at(sizes.size() / 2), 2 * FLAudioConvert::kSampleRate / 10)
        << "pieces of more than 100 ms, of " << sizes.size() << " up to " << sizes.last();

    // The server goes: the microphone fails, and nothing can be opened or played.
    m_server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, kServerMs));
    microphone.stop();
    EXPECT_FALSE(QEVPulseSourceCapture::hasInputDevice());
    // The loudspeaker is asked without a wait, and answers that nothing sounds.
    std::optional<bool> sounding;
    loudspeaker.setStartedHandler([&](bool started) { sounding = started; });
    EXPECT_TRUE(loudspeaker.play(toneImage(200)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding.has_value(); }, kServerMs));
    EXPECT_FALSE(*sounding);

    // It comes back: the next press finds it.
    ASSERT_TRUE(m_server.start());
    EXPECT_TRUE(QEVPulseSourceCapture::hasInputDevice());
    sounding.reset();
    EXPECT_TRUE(loudspeaker.play(toneImage(200)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding.has_value(); }, kServerMs));
    EXPECT_TRUE(*sounding);
    loudspeaker.stop();

    // It restarts before the connection's own thread can see it go: the next press still finds
    // the microphone.
    {
        QEVPulseAudio::Lock unseen(QEVPulseAudio::shared());
        m_server.stop();
        ASSERT_TRUE(m_server.start());
    }
    EXPECT_TRUE(QEVPulseSourceCapture::hasInputDevice());
}

// A press asks the server for its microphone right after connecting to it. Meanwhile the server
// may die and another thread (a voice starting) try to reconnect and fail, which leaves no
// connection at all: the question then goes unanswered, where it used to abort the client inside
// the sound library.
TEST_F(QEVPulseAudioTest, AMicrophoneAskedAfterAnotherThreadDroppedTheConnectionIsNone)
{
    QEVPulseAudio& audio = QEVPulseAudio::shared();
    // Nothing answers at the fixture's address: the attempt leaves no connection.
    EXPECT_FALSE(audio.connect());
    EXPECT_EQ(audio.askMicrophone(), std::nullopt);

    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    ASSERT_TRUE(m_server.start());
    ASSERT_TRUE(audio.connect());
    ASSERT_EQ(audio.askMicrophone(), std::optional<QByteArray>("microphone"));
    m_server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio.isReady(); }, 10000));
    bool reconnected = true;
    std::thread([&] { reconnected = audio.connect(); }).join();
    EXPECT_FALSE(reconnected);
    EXPECT_EQ(audio.askMicrophone(), std::nullopt);
    // The next press, the server back, finds the microphone again.
    ASSERT_TRUE(m_server.start());
    EXPECT_EQ(audio.microphone(), QByteArray("microphone"));
}

// A voice stopped while the server drains it, and the loudspeaker asked for the next voice
// before the server hears of either: the server answers the drain as it ends the first stream,
// by then the loudspeaker plays the second. That answer must reach nothing, so the second voice
// starts and plays to its end. The room is held still (suspended) so that the drain is surely
// under way when the voice stops.
TEST_F(QEVPulseAudioTest, AVoiceStoppedMidDrainLeavesTheNextVoiceWhole)
{
    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    ASSERT_TRUE(m_server.start());
    const auto suspendRoom = [&](bool still) {
        return m_server.run(QStringLiteral("pactl"),
                            {QStringLiteral("suspend-sink"), QStringLiteral("room"),
                             still ? QStringLiteral("1") : QStringLiteral("0")});
    };
    ASSERT_TRUE(suspendRoom(true));
    constexpr int kServerMs = 10000;
    QEVPulseSinkOutput loudspeaker;
    std::optional<bool> sounding;
    int finished = 0;
    loudspeaker.setStartedHandler([&](bool started) { sounding = started; });
    loudspeaker.setFinishedHandler([&] { ++finished; });
    // Shorter than the lead: given whole as the stream starts, and drained at once.
    ASSERT_TRUE(loudspeaker.play(toneImage(QEVPulseSinkOutput::kAheadMs / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding.has_value(); }, kServerMs));
    ASSERT_TRUE(*sounding);

    m_server.hang();
    loudspeaker.stop();
    sounding.reset();
    ASSERT_TRUE(loudspeaker.play(toneImage(300)));
    m_server.resume();
    ASSERT_TRUE(suspendRoom(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding.has_value(); }, kServerMs));
    EXPECT_TRUE(*sounding);
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, kServerMs));
}

// Holds on the test's own sound server. A tone plays in the room through the press; a second,
// higher one starts there only after the release: the voice is as long as the hold, ends with
// the first tone and holds nothing of the second. Then the default microphone changes during a
// hold, and the server moves the recording to one that hands nothing over for a while: the
// length shown keeps following the finger, and the voice is still as long as the hold.
TEST_F(QEVPulseAudioTest, ARecordingIsTheHoldWhateverTheServerDoes)
{
    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    ASSERT_TRUE(m_server.start());
    useOwnDocuments();
    const auto image = [&](const QString& name, int msec, int hz) {
        const QString path = m_documents.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(toneImage(msec, hz)) > 0 ? path
                                                                                   : QString();
    };
    const QString low = image(QStringLiteral("low.wav"), 8000, 1000);
    const QString high = image(QStringLiteral("high.wav"), 800, 2000);
    ASSERT_FALSE(low.isEmpty() || high.isEmpty());

    struct Recording : FLAudioRecorderDelegate {
        void didStartRecord() override { started = true; }
        void didRecordingWithMeters(float level) override { loudest = std::max(loudest, level); }
        void didRecordingWithLength(qint64 seconds) override { lengths << seconds; }
        void didRecordFailedWithError(qint64 code) override { failures << code; }
        void didRecordFinishedWithFilePath(const QString& filePath, qint64) override
        {
            path = filePath;
        }
        bool started = false;
        float loudest = 0;
        QList<qint64> lengths;
        QList<qint64> failures;
        QString path;
    };
    FLAudioRecorder::resetForTesting();
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();

    {
        Recording recording;
        recorder->setDelegate(&recording);
        QProcess room;
        room.setProcessEnvironment([&] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PULSE_SERVER"), m_server.address());
            return environment;
        }());
        const auto quiet = qScopeGuard([&] {
            room.kill();
            room.waitForFinished();
        });
        QElapsedTimer held;
        held.start();
        recorder->startRecord();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recording.started; }, 5000));
        room.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("room"), low});
        ASSERT_TRUE(QTest::qWaitFor([&] { return recording.loudest > 0.2; }, 5000));
        QTest::qWait(500);
        recorder->stopRecord();
        const double seconds = double(held.elapsed()) / 1000.0;
        ASSERT_TRUE(m_server.run(QStringLiteral("paplay"), {QStringLiteral("-d"),
                                                            QStringLiteral("room"), high}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.path.isEmpty(); }, 5000));
        EXPECT_EQ(recording.failures, QList<qint64>());
        const QByteArray voice = falen::test::decodedVoice(recording.path);
        const double length = falen::test::voiceSeconds(voice);
        EXPECT_NEAR(length, seconds, 0.1);
        EXPECT_GT(falen::test::toneAmplitude(voice, length - 0.3, length - 0.02, 1000), 5000);
        for (double at = 0; at + 0.05 <= length; at += 0.05)
            ASSERT_LT(falen::test::toneAmplitude(voice, at, at + 0.05, 2000), 1000) << at;
    }

    Recording recording;
    recorder->setDelegate(&recording);
    QElapsedTimer held;
    held.start();
    recorder->startRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording.started; }, 5000));
    ASSERT_TRUE(m_server.run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"),
                                                       QStringLiteral("other_microphone")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !recording.lengths.isEmpty() && recording.lengths.last() >= 2; }, 10000));
    recorder->stopRecord();
    const double seconds = double(held.elapsed()) / 1000.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.path.isEmpty(); }, 5000));
    EXPECT_EQ(recording.failures, QList<qint64>());
    EXPECT_NEAR(falen::test::voiceSeconds(falen::test::decodedVoice(recording.path)), seconds, 0.1);
}

// A tone fed into the room 0.9 s into a hold goes on past the release: it sits in the voice where
// the room sounded it, to within 20 ms, and lasts to the release (on a loaded machine, to within
// what the machine kept the test waiting, and without a longer hole). In a room where nothing
// played yet, the microphone hands nothing over at first and the room sounds the tone about a
// second late; the voice must hold it there, as it does in a room kept playing, whose microphone
// hands everything at once (the way from the room to the microphone, which the two share, is
// measured there).
TEST_F(QEVPulseAudioTest, AToneSitsInTheVoiceWhereTheRoomSoundedIt)
{
    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    ASSERT_TRUE(m_server.start());
    useOwnDocuments();
    const QByteArray tone = FLAudioConvert::pcmOfWavImage(toneImage(4000));
    FLAudioRecorder::resetForTesting();
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();

    // How much later the tone sits in the voice than the room sounded it, and how late the
    // machine ran the test meanwhile, in seconds.
    struct Held {
        double late = 0;
        double machineLate = 0;
    };
    const auto hold = [&](bool busyRoom) -> std::optional<Held> {
        struct Recording : FLAudioRecorderDelegate {
            void didRecordFailedWithError(qint64 code) override { failures << code; }
            void didRecordFinishedWithFilePath(const QString& filePath, qint64) override
            {
                path = filePath;
            }
            QList<qint64> failures;
            QString path;
        } recording;
        RoomSound hum;
        if (busyRoom) {
            EXPECT_TRUE(hum.play(QByteArray(2 * FLAudioConvert::kSampleRate * 6, '\0')));
            QTest::qWait(300);
        }
        recorder->setDelegate(&recording);
        // The test's thread and the recorder's, which places what it hears by when it came.
        // Setting them up waits for the recorder's thread, so the press is taken after it.
        std::optional<Punctuality> punctuality(std::in_place);
        std::optional<Punctuality> recorderPunctuality(std::in_place, recorder->recorderThread());
        timeval pressed;
        pa_gettimeofday(&pressed);
        QElapsedTimer held;
        held.start();
        recorder->startRecord();
        QTest::qWait(900);
        RoomSound sound;
        EXPECT_TRUE(sound.play(tone));
        std::optional<qint64> started;
        QTest::qWait(2500 - int(held.elapsed()));
        recorder->stopRecord();
        const double seconds = double(held.elapsed()) / 1000.0;
        const double late =
            std::max(punctuality->lateSeconds(), recorderPunctuality->lateSeconds());
        punctuality.reset();
        recorderPunctuality.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return (started = sound.startedUs()).has_value(); },
                                    3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recording.path.isEmpty(); }, 5000));
        recorder->setDelegate(nullptr);
        EXPECT_EQ(recording.failures, QList<qint64>());
        const QByteArray voice = falen::test::decodedVoice(recording.path);
        const double length = falen::test::voiceSeconds(voice);
        EXPECT_NEAR(length, seconds, 0.1);
        const double start = toneStart(voice);
        if (!started || start < 0) {
            ADD_FAILURE() << "no tone, or no time it sounded";
            return std::nullopt;
        }
        // No hole in the tone, unless the machine kept the test or the recorder waiting: then a
        // hole no longer than that wait and the window that found it. The recorder lets a piece
        // up to 30 ms late pass as in its place; the sound server, kept waiting alike but not
        // measured here, may be a little later than what is measured, hence 20 ms.
        const double allowed = late > 0.02 ? late + 0.05 : 0;
        double hole = 0;
        for (double at = start + 0.01; at + 0.05 <= length; at += 0.05) {
            const bool quiet = falen::test::toneAmplitude(voice, at, at + 0.05, 1000) < 8000;
            hole = quiet ? hole + 0.05 : 0;
            if (hole > allowed + 1e-9) {
                ADD_FAILURE() << "a hole in the tone at " << at << " of " << length
                              << " (the machine was late by " << late << " s)";
                break;
            }
        }
        const double sounded = double(*started - qint64(pa_timeval_load(&pressed))) / 1e6;
        qInfo() << (busyRoom ? "busy" : "idle") << "room: sounded" << sounded << "in the voice"
                << start << "length" << length << "of" << seconds << "; the machine late by"
                << late;
        return Held{start - sounded, late};
    };

    QList<double> busy;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Held> held = hold(true);
        ASSERT_TRUE(held);
        busy << held->late;
        QTest::qWait(1000);
    }
    std::sort(busy.begin(), busy.end());
    const double way = busy[1];
    EXPECT_LT(std::abs(way), 0.06) << "the way from the room to the microphone";
    for (int i = 0; i < 12; ++i) {
        // A room where nothing played yet.
        m_server.stop();
        ASSERT_TRUE(m_server.start());
        // Within 20 ms, or within what the machine kept the test waiting when that was longer.
        const std::optional<Held> held = hold(false);
        ASSERT_TRUE(held);
        EXPECT_NEAR(held->late, way, std::max(0.02, held->machineLate)) << "hold " << i;
        QTest::qWait(1000);
    }
}
