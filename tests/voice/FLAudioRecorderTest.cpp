#include "voice/FLAudioRecorder.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "support/QueuedCalls.h"
#include "support/VoiceSamples.h"
#include "voice/FLAudioCapture.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLCafRecorder.h"
#include "voice/FLCafWriter.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// 09:00:00 on a school day, on a whole second.
constexpr double kStart = 1772442000.0;

// Everything the recorder tells its delegate, as short words.
struct RecorderEvents : FLAudioRecorderDelegate {
    void didStartRecord() override { note(QStringLiteral("start")); }
    void didRecordFailedWithError(qint64 code) override
    {
        note(QStringLiteral("fail:%1").arg(code));
    }
    void didRecordingWithMeters(float level) override
    {
        checkThread();
        meters << level;
    }
    void didRecordingWithLength(qint64 seconds) override
    {
        checkThread();
        lengths << seconds;
    }
    void didRecordFinishedWithFilePath(const QString& filePath, qint64 voiceLength) override
    {
        path = filePath;
        note(QStringLiteral("finished:%1").arg(voiceLength));
    }
    void didCancelRecord() override { note(QStringLiteral("cancel")); }

    void note(const QString& event)
    {
        checkThread();
        events << event;
    }
    void checkThread()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
    bool waitFor(const QString& event)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, 5000);
    }

    QStringList events;
    QList<float> meters;
    QList<qint64> lengths;
    QString path;
    bool offMainThread = false;
};

// A second of a 440 Hz tone at a quarter of full scale.
QByteArray tone()
{
    QByteArray pcm(16000, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 8000; ++i)
        samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    return pcm;
}

class FLAudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_documents.isValid() && m_temp.isValid());
        m_previousRoot = QEVEnvironment::documentsRoot();
        QEVEnvironment::setDocumentsRoot(m_documents.path());
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_source = m_documents.filePath(QStringLiteral("tone.pcm"));
        QFile file(m_source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tone());
        file.close();
        installMicrophone();
        FLAudioRecorder::resetForTesting(m_clock);
        recorder()->setDelegate(&m_events);
    }

    void TearDown() override
    {
        FLAudioRecorder::resetForTesting();
        FLAudioDevices::setCaptureFactory({});
        qputenv("TMPDIR", m_previousTemp);
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }

    void installMicrophone(const QString& source = {}, FLFileAudioCapture::Delivery delivery = {})
    {
        FLAudioDevices::setCaptureFactory(
            [source = source.isEmpty() ? m_source : source, clock = m_clock, delivery] {
                return std::make_unique<FLFileAudioCapture>(source, clock, delivery);
            });
    }

    static FLAudioRecorder* recorder() { return FLAudioRecorder::shareRecorder(); }

    //! Starts a recording and waits until it runs.
    void start()
    {
        recorder()->startRecord();
        ASSERT_TRUE(m_events.waitFor(QStringLiteral("start")));
    }

    //! Lets queued notices arrive, then says whether anything new came.
    bool quiet(qsizetype eventCount)
    {
        recorder()->waitForTasksForTesting();
        recorder()->waitForTasksForTesting();
        return falen::test::queuedCallsRan(recorder()) && m_events.events.size() == eventCount;
    }

    //! After a release: moves the recorder's clock on 10 ms at a time until `last` arrives; the
    //! milliseconds it took (-1: not within a second).
    qint64 waitForVoice(const QString& last)
    {
        for (qint64 waited = 0; waited <= 1000; waited += 10) {
            recorder()->waitForTasksForTesting();
            recorder()->waitForTasksForTesting();
            QCoreApplication::processEvents();
            if (m_events.events.contains(last))
                return waited;
            m_clock->advance(10);
        }
        return -1;
    }

    QStringList voiceFiles() const
    {
        return QDir(QEVEnvironment::cacheDirectory()).entryList({QStringLiteral("*.amr")});
    }

    QStringList temporaryFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    QEVRecordingPlatform m_platform;
    QTemporaryDir m_documents;
    QTemporaryDir m_temp;
    QString m_previousRoot;
    QByteArray m_previousTemp;
    QString m_source;
    std::shared_ptr<FLManualRecorderClock> m_clock = std::make_shared<FLManualRecorderClock>(kStart);
    RecorderEvents m_events;
};

} // namespace

TEST_F(FLAudioRecorderTest, HeldLengthsEndInAFileOrAFailure)
{
    struct Case {
        qint64 heldMs;
        QStringList events;
        qint64 amrBytes; // 0: no file
    };
    // The CAF's 4-byte edit count is read as two samples before the recording.
    auto bytes = [](qint64 ms) { return 6 + (ms * 16 + 4) / 320 * 32; };
    const Case cases[] = {
        {400, {"start", "fail:4"}, 0},
        {500, {"start", "fail:4"}, 0},
        {1500, {"start", "finished:2"}, bytes(1500)},
        {2500, {"start", "finished:2"}, bytes(2500)},
        {59700, {"start", "fail:5", "finished:60"}, bytes(59700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        m_events.events.clear();
        m_events.path.clear();
        start();
        m_clock->advance(c.heldMs);
        recorder()->stopRecord();
        ASSERT_TRUE(m_events.waitFor(c.events.last()));
        EXPECT_TRUE(quiet(m_events.events.size()));
        EXPECT_EQ(m_events.events, c.events);
        if (c.amrBytes == 0) {
            EXPECT_TRUE(m_events.path.isEmpty());
        } else {
            EXPECT_EQ(QFileInfo(m_events.path).size(), c.amrBytes);
            EXPECT_EQ(QFileInfo(m_events.path).absolutePath(), QEVEnvironment::cacheDirectory());
        }
        EXPECT_EQ(temporaryFiles(), QStringList());
        EXPECT_EQ(m_clock->activeTimerCount(), 0);
    }
    EXPECT_EQ(voiceFiles().size(), 3);
    EXPECT_FALSE(m_events.offMainThread);
}

// The recording is the sound heard between the press and the release by the recorder's clock,
// however the microphone hands it over: a stretch it did not hand over is silence, nothing heard
// after the release is kept, and the file is as long as the hold. It closes at once, or while
// the microphone still delivers, when the last of the hold has come (0.2 s after the release at
// the latest).
TEST_F(FLAudioRecorderTest, ARecordingIsTheSoundBetweenPressAndRelease)
{
    struct Case {
        const char* what;
        qint64 heldMs;
        FLFileAudioCapture::Delivery delivery;
        qint64 waitMs;
        // Seconds of the voice: a stretch of silence, and one of the sound heard.
        double silentFrom, silentTo, heardFrom, heardTo;
        bool endsWithMarker;
    };
    const Case cases[] = {
        {"an idle microphone that wakes at 0.9 s", 2500, {0, 0, {{0, 900}}}, 0, 0.0, 0.88, 1.0,
         2.3, true},
        {"late, in pieces, with a gap", 3000, {60, 20, {{1000, 1600}}}, 60, 1.02, 1.58, 1.7, 2.8,
         true},
        {"moved to a microphone that hands nothing", 3000, {60, 20, {{2000, 60000}}}, 0, 2.02,
         2.98, 0.1, 1.9, false},
        {"a second late", 3000, {900, 1000}, 200, 2.02, 2.98, 0.1, 1.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString heard = m_documents.filePath(QStringLiteral("heard-%1.pcm").arg(c.heldMs));
        QFile file(heard);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(falen::test::heardAroundARelease(int(c.heldMs), 3000));
        file.close();
        installMicrophone(heard, c.delivery);
        m_events.events.clear();
        start();
        m_clock->advance(c.heldMs);
        recorder()->stopRecord();
        const QString last = QStringLiteral("finished:%1").arg(c.heldMs / 1000);
        EXPECT_EQ(waitForVoice(last), c.waitMs);
        EXPECT_EQ(m_events.events, (QStringList{QStringLiteral("start"), last}));
        const QByteArray voice = falen::test::decodedVoice(m_events.path);
        const double seconds = falen::test::voiceSeconds(voice);
        EXPECT_NEAR(seconds, c.heldMs / 1000.0, 0.03);
        // Nothing of the loud 2 kHz tone heard after the release.
        for (double at = 0; at + 0.05 <= seconds; at += 0.05)
            ASSERT_LT(falen::test::toneAmplitude(voice, at, at + 0.05, 2000), 1000) << at;
        EXPECT_LT(falen::test::loudness(voice, c.silentFrom, c.silentTo), 100);
        EXPECT_GT(falen::test::loudness(voice, c.heardFrom, c.heardTo), 400);
        const double marker = falen::test::toneAmplitude(voice, seconds - 0.08, seconds - 0.01, 1000);
        if (c.endsWithMarker) {
            EXPECT_GT(marker, 8000);
        } else {
            EXPECT_LT(marker, 1000);
        }
        EXPECT_EQ(m_clock->activeTimerCount(), 0);
    }

    // A cancel while the last of the hold is awaited drops the recording.
    installMicrophone({}, {60, 20});
    m_events.events.clear();
    start();
    m_clock->advance(2000);
    recorder()->stopRecord();
    recorder()->cancelRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("cancel")));
    m_clock->advance(4000);
    EXPECT_TRUE(quiet(2));
    EXPECT_EQ(temporaryFiles(), QStringList());
}

// The length shown while recording is the time since the press, whatever the microphone does:
// hands everything, nothing at all, or nothing for the seconds the sound server takes to move
// the recording to a new default microphone. The release then gives the hold's length at once.
TEST_F(FLAudioRecorderTest, TheLengthFollowsTheFingerWhateverTheMicrophoneDoes)
{
    struct Case {
        const char* what;
        FLFileAudioCapture::Delivery delivery;
    };
    const Case cases[] = {
        {"a microphone that delivers", {}},
        {"one that hands nothing", {0, 0, {{0, 60000}}}},
        {"the default microphone changed at 1 s", {60, 20, {{1000, 4000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installMicrophone({}, c.delivery);
        m_events.events.clear();
        m_events.lengths.clear();
        start();
        m_clock->advance(3000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.lengths.size() == 6; }, 5000));
        EXPECT_EQ(m_events.lengths, (QList<qint64>{0, 1, 2, 2, 2, 3}));
        recorder()->stopRecord();
        EXPECT_EQ(waitForVoice(QStringLiteral("finished:3")), 0);
        EXPECT_NEAR(falen::test::voiceSeconds(falen::test::decodedVoice(m_events.path)), 3.0, 0.03);
    }
}

TEST_F(FLAudioRecorderTest, TicksReportLevelAndLengthWhileRecording)
{
    start();
    // The capture waits in the temporary folder, readable by the user alone.
    const QStringList captures = temporaryFiles();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_TRUE(captures.first().endsWith(QStringLiteral(".caf")));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(m_temp.filePath(captures.first())).permissions() & others);
    m_clock->advance(1500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.lengths.size() == 3; }, 5000));
    // 0.5 s rounds to 0 and 1.5 s to 2: halves go to the even second.
    EXPECT_EQ(m_events.lengths, (QList<qint64>{0, 1, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.meters.size() == 15; }, 5000));
    for (float level : m_events.meters)
        EXPECT_NEAR(level, 0.25, 0.01);
    EXPECT_EQ(recorder()->recorderThread()->objectName(), QStringLiteral("FLRecorderThread"));
    EXPECT_FALSE(m_events.offMainThread);
}

TEST_F(FLAudioRecorderTest, SixtySecondsStopTheRecording)
{
    start();
    m_clock->advance(60000);
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("finished:60")));
    EXPECT_EQ(m_events.events,
              (QStringList{QStringLiteral("start"), QStringLiteral("fail:5"),
                           QStringLiteral("finished:60")}));
    QFile amr(m_events.path);
    ASSERT_TRUE(amr.open(QIODevice::ReadOnly));
    const QByteArray bytes = amr.readAll();
    EXPECT_EQ(bytes.size(), 96006);
    EXPECT_EQ(m_clock->activeTimerCount(), 0);
    EXPECT_EQ(temporaryFiles(), QStringList());
}

namespace {

// A microphone whose pieces come as a sound server's do: each a notice queued on the recorder's
// thread, handing over all that was heard until it runs.
class QueuedCapture final : public FLAudioCapture {
public:
    //! The notice receiver on the recorder's thread, while capturing.
    inline static std::atomic<QObject*> receiver = nullptr;

    explicit QueuedCapture(std::shared_ptr<FLRecorderClock> clock) : m_clock(std::move(clock)) { }
    ~QueuedCapture() override { stop(); }
    bool open() override { return true; }
    bool start(Sink sink, std::function<void()>) override
    {
        m_sink = std::move(sink);
        m_startMs = m_clock->elapsedMSecs();
        m_receiver = std::make_unique<QObject>();
        receiver = m_receiver.get();
        return true;
    }
    //! From the test's thread: a notice that all heard so far can be read.
    void notify()
    {
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this] {
                // A loud 1 kHz tone.
                const qint64 heard = (m_clock->elapsedMSecs() - m_startMs) * 8;
                QByteArray pcm;
                for (; m_taken < heard; ++m_taken) {
                    const auto sample =
                        qint16(std::lround(10000 * std::sin(M_PI * double(m_taken) / 4)));
                    pcm.append(reinterpret_cast<const char*>(&sample), 2);
                }
                m_sink(pcm.constData(), pcm.size(), pcm.size() / 2 * 125);
            },
            Qt::QueuedConnection);
    }
    void pull() override { }
    bool isDelivering() override { return false; }
    void stop() override
    {
        receiver = nullptr;
        m_receiver.reset();
    }

private:
    std::shared_ptr<FLRecorderClock> m_clock;
    std::unique_ptr<QObject> m_receiver;
    Sink m_sink;
    qint64 m_startMs = 0;
    qint64 m_taken = 0;
};

} // namespace

// The recorder's thread is kept busy across the release while a notice of the microphone waits
// before the release's task: what that notice hands over is cut at the release all the same.
TEST_F(FLAudioRecorderTest, SoundHandedOverAfterTheReleaseIsLeftOutWhenTheThreadRunsLate)
{
    QueuedCapture* capture = nullptr;
    FLAudioDevices::setCaptureFactory([&] {
        auto made = std::make_unique<QueuedCapture>(m_clock);
        capture = made.get();
        return made;
    });
    // No ticks: the clock moves on while the recorder's thread is busy.
    recorder()->setEnableMeters(false);
    recorder()->setEnableLength(false);
    start();
    ASSERT_TRUE(capture && QueuedCapture::receiver.load());
    QSemaphore busy;
    QMetaObject::invokeMethod(QueuedCapture::receiver.load(), [&busy] { busy.acquire(); },
                              Qt::QueuedConnection);
    m_clock->advance(2500);
    capture->notify();
    recorder()->stopRecord();
    m_clock->advance(400);
    busy.release();
    EXPECT_GE(waitForVoice(QStringLiteral("finished:2")), 0);
    const QByteArray voice = falen::test::decodedVoice(m_events.path);
    EXPECT_NEAR(falen::test::voiceSeconds(voice), 2.5, 0.03);
    EXPECT_GT(falen::test::toneAmplitude(voice, 2.3, 2.45, 1000), 5000);
}

TEST_F(FLAudioRecorderTest, NothingFollowsACancel)
{
    start();
    m_clock->advance(1200);
    recorder()->cancelRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("cancel")));
    const qsizetype count = m_events.events.size();
    m_clock->advance(70000);
    EXPECT_TRUE(quiet(count));
    EXPECT_EQ(m_events.events.last(), QStringLiteral("cancel"));
    EXPECT_EQ(voiceFiles(), QStringList());
    EXPECT_EQ(temporaryFiles(), QStringList());

    // With nothing recording, a cancel (leaving the foreground) is still announced.
    recorder()->cancelRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.events.count(QStringLiteral("cancel")) == 2; }));
}

TEST_F(FLAudioRecorderTest, AClearedDelegateHearsNothingMore)
{
    start();
    m_clock->advance(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.lengths.size() == 4; }, 5000));
    const qsizetype count = m_events.events.size();
    const qsizetype ticks = m_events.meters.size();
    recorder()->clearDeleateAndCanceRecorder();
    EXPECT_EQ(recorder()->delegate(), nullptr);
    m_clock->advance(70000);
    EXPECT_TRUE(quiet(count));
    EXPECT_EQ(m_events.meters.size(), ticks);
    EXPECT_EQ(voiceFiles(), QStringList());
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(FLAudioRecorderTest, ADelegateThatGoesAwayIsForgotten)
{
    auto other = std::make_unique<RecorderEvents>();
    recorder()->setDelegate(other.get());
    recorder()->startRecord();
    other.reset();
    EXPECT_EQ(recorder()->delegate(), nullptr);
    recorder()->stopRecord();
    EXPECT_TRUE(quiet(0));
}

TEST_F(FLAudioRecorderTest, ARecordingNeverReplacesAVoiceAlreadyThere)
{
    // A voice sent a moment ago holds the name this recording would get.
    const QString taken = QEVEnvironment::cacheDirectory() + QStringLiteral("/1772442002.amr");
    QFile sent(taken);
    ASSERT_TRUE(sent.open(QIODevice::WriteOnly));
    sent.write("#!AMR\nsent");
    sent.close();
    start();
    m_clock->advance(1500);
    recorder()->stopRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("finished:2")));
    EXPECT_EQ(QFileInfo(m_events.path).fileName(), QStringLiteral("1772442003.amr"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), "#!AMR\nsent");
}

TEST_F(FLAudioRecorderTest, FailuresToStartOrToWriteAreCodeOne)
{
    FLAudioDevices::setCaptureFactory({});
    recorder()->startRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("fail:1")));
    EXPECT_EQ(m_events.events, QStringList{QStringLiteral("fail:1")});
    EXPECT_EQ(temporaryFiles(), QStringList());

    // A media folder that cannot be written: the voice is lost, and said to be.
    installMicrophone();
    m_events.events.clear();
    QDir(QEVEnvironment::cacheDirectory()).removeRecursively();
    QFile blocker(m_documents.filePath(QStringLiteral("Cache")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start();
    m_clock->advance(1500);
    recorder()->stopRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("fail:1")));
    EXPECT_TRUE(quiet(m_events.events.size()));
    EXPECT_EQ(m_events.events, (QStringList{QStringLiteral("start"), QStringLiteral("fail:1")}));
    EXPECT_EQ(temporaryFiles(), QStringList());
}

namespace {

// A microphone that the machine lists while `listed` says so; while it records, the test can make
// it fail as a sound server that goes does.
class ListedCapture final : public FLAudioCapture {
public:
    ListedCapture(const std::atomic<bool>* listed, std::function<void()>* failRecording)
        : m_listed(listed), m_failRecording(failRecording)
    {
    }
    bool open() override { return *m_listed; }
    bool foundNoDevice() const override { return !*m_listed; }
    bool start(Sink, std::function<void()> failed) override
    {
        *m_failRecording = std::move(failed);
        return true;
    }
    void pull() override { }
    bool isDelivering() override { return false; }
    void stop() override { }

private:
    const std::atomic<bool>* m_listed;
    std::function<void()>* m_failRecording;
};

} // namespace

// The recorder's thread finds whether there is a microphone, at the press and when one fails
// during a hold: none is code 6, so the screen can say so.
TEST_F(FLAudioRecorderTest, NoMicrophoneAtThePressOrSinceIsCodeSix)
{
    std::atomic<bool> listed = false;
    std::function<void()> failRecording;
    FLAudioDevices::setCaptureFactory(
        [&] { return std::make_unique<ListedCapture>(&listed, &failRecording); });
    recorder()->startRecord();
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("fail:6")));
    EXPECT_EQ(m_events.events, QStringList{QStringLiteral("fail:6")});

    // Listed at the press; it fails during the hold and is no longer there.
    listed = true;
    m_events.events.clear();
    start();
    listed = false;
    QObject onRecorderThread;
    onRecorderThread.moveToThread(recorder()->recorderThread());
    QMetaObject::invokeMethod(&onRecorderThread, [&] { failRecording(); },
                              Qt::BlockingQueuedConnection);
    ASSERT_TRUE(m_events.waitFor(QStringLiteral("fail:6")));
    EXPECT_EQ(m_events.events, (QStringList{QStringLiteral("start"), QStringLiteral("fail:6")}));
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(FLAudioRecorderTest, RecordingRoutesAudioByTheSpeakerSetting)
{
    using Category = QEVAudioSession::Category;
    for (const bool speaker : {true, false}) {
        recorder()->setIsSpeakerMode(speaker);
        m_events.events.clear();
        start();
        EXPECT_EQ(m_platform.audioSession->current, speaker ? Category::Record : Category::PlayAndRecord);
        EXPECT_TRUE(m_platform.audioSession->active);
        recorder()->cancelRecord();
        ASSERT_TRUE(m_events.waitFor(QStringLiteral("cancel")));
    }
}

TEST_F(FLAudioRecorderTest, PermissionIsKnownOrAsked)
{
    using Permission = QEVAudioSession::RecordPermission;
    QEVRecordingAudioSession& session = *m_platform.audioSession;
    struct Case {
        std::optional<Permission> system;
        bool canAsk;
        qint64 state;
    };
    const Case cases[] = {
        {Permission::Granted, true, RecordPermissionStateGranted},
        {Permission::Denied, true, RecordPermissionStateDenied},
        {Permission::Undetermined, true, RecordPermissionStateUndetermined},
        {std::nullopt, true, RecordPermissionStateUnknown},
        {std::nullopt, false, RecordPermissionStateGranted},
    };
    for (const Case& c : cases) {
        session.permission = c.system;
        session.canRequest = c.canAsk;
        FLAudioRecorder::resetForTesting(m_clock);
        EXPECT_EQ(recorder()->recordPermission(), c.state);
    }

    // Denied: no at once, and the user is not asked.
    session.permission = Permission::Denied;
    session.canRequest = true;
    FLAudioRecorder::resetForTesting(m_clock);
    std::optional<bool> answer;
    recorder()->checkRecordAvailableBlock([&](bool allowed) { answer = allowed; });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(session.requests, 0);

    // Not yet known: the user's answer comes on the main thread while the state still says
    // Undetermined, then the state follows it.
    session.permission = std::nullopt;
    FLAudioRecorder::resetForTesting(m_clock);
    answer.reset();
    qint64 stateDuringAnswer = -1;
    bool onMainThread = false;
    recorder()->checkRecordAvailableBlock([&](bool allowed) {
        answer = allowed;
        stateDuringAnswer = recorder()->recordPermission();
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_EQ(session.requests, 1);
    EXPECT_EQ(recorder()->recordPermission(), RecordPermissionStateUndetermined);
    std::thread([&] { session.answerRecordPermission(true); }).join();
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(stateDuringAnswer, RecordPermissionStateUndetermined);
    EXPECT_EQ(recorder()->recordPermission(), RecordPermissionStateGranted);

    // The desktop asks nobody: recording follows its devices, a microphone plugged in later
    // included.
    bool microphone = false;
    QEVPlatform::setAudioSession(QEVAudioSession::createDefault([&] { return microphone; }));
    FLAudioRecorder::resetForTesting(m_clock);
    EXPECT_EQ(recorder()->recordPermission(), RecordPermissionStateDenied);
    answer.reset();
    recorder()->checkRecordAvailableBlock([&](bool allowed) { answer = allowed; });
    EXPECT_EQ(answer, false);
    microphone = true;
    recorder()->refreshRecordPermission();
    EXPECT_EQ(recorder()->recordPermission(), RecordPermissionStateGranted);
    QEVPlatform::setAudioSession(m_platform.audioSession);
}

namespace {

// A microphone whose pieces a test hands over one by one, each with the time it says it was
// heard.
class ScriptedCapture final : public FLAudioCapture {
public:
    struct Piece {
        QByteArray pcm;
        qint64 heardUsAgo = 0;
    };
    explicit ScriptedCapture(std::vector<Piece>* pending) : m_pending(pending) { }
    bool open() override { return true; }
    bool start(Sink sink, std::function<void()>) override
    {
        m_sink = std::move(sink);
        return true;
    }
    void pull() override
    {
        for (const Piece& piece : *m_pending)
            m_sink(piece.pcm.constData(), piece.pcm.size(), piece.heardUsAgo);
        m_pending->clear();
    }
    bool isDelivering() override { return false; }
    void stop() override { pull(); }

private:
    std::vector<Piece>* m_pending;
    Sink m_sink;
};

} // namespace

// Each piece goes where it was heard, counted from the press: the few milliseconds by which a
// device's times waver neither open gaps nor drop samples; a piece heard later than the last
// one ended leaves silence between them, unless the piece after it says it came late; what is
// heard again, before the press or after the release is left out; the recording ends at the
// release.
TEST(FLCafRecorderTest, PiecesGoWhereTheyWereHeard)
{
    struct Piece {
        qint64 handedMs; // the recorder's clock, from the press
        qint64 heardMs;
        qint64 lengthMs;
        qint16 value;
    };
    struct Run {
        qint16 value;
        qint64 ms;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        qint64 releaseMs;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"times that waver",
         {{30, 8, 20, 1}, {50, 14, 20, 2}, {70, 47, 20, 3}, {90, 52, 20, 4}},
         80,
         {{1, 20}, {2, 20}, {3, 20}, {4, 20}}},
        {"a stretch handed over by nobody",
         {{120, 0, 100, 1}, {420, 300, 100, 2}},
         500,
         {{1, 100}, {0, 200}, {2, 100}, {0, 100}}},
        {"sound heard again", {{220, 0, 200, 1}, {320, 100, 200, 2}}, 300, {{1, 200}, {2, 100}}},
        {"sound from before the press", {{120, -100, 200, 1}}, 200, {{1, 100}, {0, 100}}},
        {"sound after the release", {{420, 0, 400, 1}, {520, 400, 100, 2}}, 300, {{1, 300}}},
        // A thread kept waiting 100 ms takes the first 10 ms of what waited as if just heard,
        // and the rest a moment later.
        {"sound that came late",
         {{100, 0, 100, 1}, {210, 200, 10, 2}, {220, 110, 110, 3}},
         220,
         {{1, 100}, {2, 10}, {3, 110}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("voice.caf"));
        auto clock = std::make_shared<FLManualRecorderClock>(kStart);
        std::vector<ScriptedCapture::Piece> pending;
        FLCafRecorder recording(std::make_unique<ScriptedCapture>(&pending), path, clock);
        ASSERT_TRUE(recording.prepareToRecord());
        const qint64 press = clock->elapsedMSecs();
        ASSERT_TRUE(recording.record(press, {}));
        for (const Piece& piece : c.pieces) {
            clock->advance(press + piece.handedMs - clock->elapsedMSecs());
            if (piece.handedMs >= c.releaseMs)
                recording.endAt(press + c.releaseMs);
            const QByteArray pcm = QByteArray::fromRawData(
                reinterpret_cast<const char*>(&piece.value), 2).repeated(piece.lengthMs * 8);
            pending.push_back({pcm, (piece.handedMs - piece.heardMs) * 1000});
            recording.drain();
        }
        recording.endAt(press + c.releaseMs);
        ASSERT_TRUE(recording.stop());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pcm = file.readAll().mid(FLCafWriter::kAudioOffset);
        std::vector<Run> runs;
        const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
            if (runs.empty() || runs.back().value != samples[i])
                runs.push_back({samples[i], 0});
            ++runs.back().ms;
        }
        // As "value:milliseconds" runs.
        std::string got;
        for (const Run& run : runs)
            got += QStringLiteral("%1:%2 ").arg(run.value).arg(double(run.ms) / 8).toStdString();
        std::string wanted;
        for (const Run& run : c.runs)
            wanted += QStringLiteral("%1:%2 ").arg(run.value).arg(run.ms).toStdString();
        EXPECT_EQ(got, wanted);
    }
}
