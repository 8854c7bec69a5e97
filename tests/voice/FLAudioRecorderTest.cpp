#include "voice/FLAudioRecorder.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "support/VoiceSamples.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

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
        QTest::qWait(20);
        return m_events.events.size() == eventCount;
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

// A sound server hands the microphone's samples out late and in blocks: a second at a time, the
// first 1.9 s after the press. The release waits for what was heard until then (at most 3 s),
// so the voice is as long as the hold and ends with its last sound.
TEST_F(FLAudioRecorderTest, ARecordingWaitsForTheSamplesTheMicrophoneStillHolds)
{
    struct Case {
        qint64 heldMs;
        FLFileAudioCapture::Delivery delivery;
        QString last;
        double seconds;
    };
    const Case cases[] = {
        {3000, {900, 1000}, QStringLiteral("finished:3"), 3.0},
        {1080, {900, 1000}, QStringLiteral("finished:1"), 1.08},
        // Samples 4 s late: the wait ends 3 s after the release, with what came.
        {5000, {4000, 100}, QStringLiteral("finished:4"), 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        const QString heard = m_documents.filePath(QStringLiteral("heard-%1.pcm").arg(c.heldMs));
        QFile file(heard);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(falen::test::softToneEndingInMarker(int(c.heldMs)));
        file.close();
        installMicrophone(heard, c.delivery);
        m_events.events.clear();
        start();
        m_clock->advance(c.heldMs);
        recorder()->stopRecord();
        recorder()->waitForTasksForTesting();
        EXPECT_EQ(m_events.events, QStringList{QStringLiteral("start")});
        m_clock->advance(4000);
        ASSERT_TRUE(m_events.waitFor(c.last));
        EXPECT_EQ(m_events.events, (QStringList{QStringLiteral("start"), c.last}));
        const QByteArray voice = falen::test::decodedVoice(m_events.path);
        EXPECT_NEAR(falen::test::voiceSeconds(voice), c.seconds, 0.03);
        if (c.seconds == c.heldMs / 1000.0) {
            // The marker of the hold's last tenth of a second is there.
            EXPECT_GT(falen::test::loudness(voice, c.seconds - 0.07, c.seconds - 0.01), 5000);
            EXPECT_LT(falen::test::loudness(voice, c.seconds - 0.5, c.seconds - 0.2), 2000);
        }
        EXPECT_EQ(m_clock->activeTimerCount(), 0);
    }

    // A cancel while the last samples are awaited drops the recording.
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
