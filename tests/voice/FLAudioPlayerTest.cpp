/*
 * Plays short AMR files through the shared voice player, against an output that only records and a
 * timeline moved by hand, and checks which notices the clients get and in what order. A start
 * leads to a decode, then to an entry in m_output.playbacks, then to notices that the clients
 * append to one shared log. Starts and length ticks arrive later, so the tests wait on the log, or
 * on the playbacks, before they compare. The player is shared by the whole process, so it is reset
 * before and after each test.
 */
#include "voice/FLAudioPlayer.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "support/QueuedCalls.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLRecordingAudioOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Every client's notices in one list, in the order they came: "<name>:start" and so on.
struct Client : FLAudioPlayerDelegate {
    Client(QString clientName, QStringList* sharedLog) : name(std::move(clientName)), log(sharedLog)
    {
    }
    void didStartPlay() override { *log << name + QStringLiteral(":start"); }
    void didStopPlay() override { *log << name + QStringLiteral(":stop"); }
    void didFailPlay(Failure failure) override
    {
        *log << name
                + (failure == Failure::NoOutput ? QStringLiteral(":no-output")
                                                : QStringLiteral(":not-a-voice"));
    }
    void didPlayingWithLength(qint64 seconds) override
    {
        *log << name + QStringLiteral(":length:%1").arg(seconds);
    }
    QString name;
    QStringList* log;
};

class FLAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FLAudioPlayer::resetForTesting();
        // Two seconds of silence, as the recorder would write them.
        m_voice = write(QStringLiteral("voice.amr"),
                        FLAudioConvert::amrDataFromWaveData(QByteArray(32000, '\0')));
    }
    // Runs before the fixture's members are destroyed, so the shared player is reset while the
    // output, timeline and clients it was used with still exist.
    void TearDown() override { FLAudioPlayer::resetForTesting(); }

    // Returns the full path of the new file. The QFile closes as it leaves scope, so the bytes are
    // on disk before a caller hands the path to the player. A failed open is only an EXPECT,
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Runs the event loop until the log holds at least this many notices, or gives false after 5
    // seconds. Callers then compare the whole list, so a surplus notice that has already come
    // fails the test too.
    bool waitForLog(qsizetype size)
    {
        return QTest::qWaitFor([&] { return m_log.size() >= size; }, 5000);
    }

    static FLAudioPlayer* player() { return FLAudioPlayer::sharePlayer(); }

    //! True once every notice the player has queued so far has reached the log.
    static bool queuedCallsRan() { return falen::test::queuedCallsRan(player()); }

    QEVRecordingPlatform m_platform;
    FLRecordingAudioOutput m_output;
    std::optional<QEVManualTimeline> m_timeline{std::in_place};
    QTemporaryDir m_dir;
    QString m_voice;
    QStringList m_log;
    // Declared after the log they point to, so they are destroyed before it.
    Client m_a{QStringLiteral("a"), &m_log};
    Client m_b{QStringLiteral("b"), &m_log};
};

} // namespace

TEST_F(FLAudioPlayerTest, ASecondVoiceStopsTheFirst)
{
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    ASSERT_TRUE(waitForLog(1));
    EXPECT_EQ(m_log, QStringList{QStringLiteral("a:start")});
    EXPECT_TRUE(player()->isPlaying());
    ASSERT_EQ(m_output.playbacks.size(), 1u);
    // Two seconds at 8000 samples of 2 bytes are 32000 bytes, so the decoded sound is as long as
    // what was encoded.
    EXPECT_EQ(FLAudioConvert::pcmOfWavImage(m_output.playbacks[0]->wav).size(), 32000);
    // The last argument of the start chooses the category: true gives Playback here, false gives
    // PlayAndRecord for the second voice below.
    EXPECT_EQ(m_platform.audioSession->current, QEVAudioSession::Category::Playback);

    player()->startPlayAudioWithPath(m_voice, &m_b, false);
    ASSERT_TRUE(waitForLog(3));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:start"), QStringLiteral("a:stop"),
                                  QStringLiteral("b:start")}));
    ASSERT_EQ(m_output.playbacks.size(), 2u);
    EXPECT_TRUE(m_output.playbacks[0]->stopped);
    EXPECT_TRUE(m_output.playbacks[1]->playing);
    EXPECT_EQ(m_platform.audioSession->current, QEVAudioSession::Category::PlayAndRecord);
}

TEST_F(FLAudioPlayerTest, LengthTicksUntilTheSoundRunsOut)
{
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    ASSERT_TRUE(waitForLog(1));
    // The position is set before the timeline moves, because the tick reads it. 0.5 s is reported
    // as 0 and 1.5 s as 2: halves go to the even second.
    m_output.playbacks[0]->currentTime = 0.5;
    m_timeline->advance(FLAudioPlayer::kLengthIntervalMs);
    m_output.playbacks[0]->currentTime = 1.5;
    m_timeline->advance(FLAudioPlayer::kLengthIntervalMs);
    m_output.playbacks[0]->finish();
    ASSERT_TRUE(waitForLog(4));
    // Five more intervals after the end would add length notices if the ticks were still running.
    m_timeline->advance(5 * FLAudioPlayer::kLengthIntervalMs);
    ASSERT_TRUE(queuedCallsRan());
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:start"), QStringLiteral("a:length:0"),
                                  QStringLiteral("a:length:2"), QStringLiteral("a:stop")}));
    EXPECT_FALSE(player()->isPlaying());
}

TEST_F(FLAudioPlayerTest, NothingToPlaySaysWhyAndStops)
{
    struct Case {
        const char* name;
        QString path;
    };
    // Each path fails at a different point: nothing to open, no bytes, a header with no frames
    // behind it, a wrong header, and a file that passes the size limit by the 6 bytes of its
    // header.
    const Case cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("missing.amr"))},
        {"a folder", m_dir.path()},
        {"empty", write(QStringLiteral("empty.amr"), QByteArray())},
        {"magic only", write(QStringLiteral("magic.amr"), "#!AMR\n")},
        {"not AMR", write(QStringLiteral("text.amr"), "hello, this is no voice")},
        {"too large", write(QStringLiteral("large.amr"),
                            "#!AMR\n" + QByteArray(FLAudioPlayer::kMaxFileBytes, '\x3C'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate is dropped before the log is emptied, so nothing left over from the
        // previous case can land in the new list.
        player()->clearDeleateAndCancePlay();
        m_log.clear();
        player()->startPlayAudioWithPath(c.path, &m_a, true);
        ASSERT_TRUE(waitForLog(2));
        // Two notices are expected; letting the queue run dry shows that no third one follows.
        ASSERT_TRUE(queuedCallsRan());
        EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:not-a-voice"), QStringLiteral("a:stop")}));
        EXPECT_FALSE(player()->isPlaying());
    }
    // None of the bad files got as far as the output.
    EXPECT_TRUE(m_output.playbacks.empty());

    // No loudspeaker at all.
    m_output.available = false;
    player()->clearDeleateAndCancePlay();
    m_log.clear();
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    ASSERT_TRUE(waitForLog(2));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:no-output"), QStringLiteral("a:stop")}));
}

TEST_F(FLAudioPlayerTest, StoppingOrClearingSilencesTheVoice)
{
    // A stop while the file is still being decoded: it never starts. Files decode one after the
    // other, so once the next voice starts the stopped one's decode has come back.
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    player()->stopPlay();
    // Checked without running the event loop: the stop notice is given inside stopPlay itself,
    // even though no start was ever announced.
    EXPECT_EQ(m_log, QStringList{QStringLiteral("a:stop")});

    player()->clearDeleateAndCancePlay();
    player()->startPlayAudioWithPath(m_voice, &m_b, true);
    ASSERT_TRUE(waitForLog(2));
    EXPECT_EQ(m_output.playbacks.size(), 1u);
    // Unlike stopPlay, clearing tells the client nothing: the sound is stopped, but no "b:stop"
    // appears in the log below.
    player()->clearDeleateAndCancePlay();
    EXPECT_TRUE(m_output.playbacks[0]->stopped);
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:stop"), QStringLiteral("b:start")}));

    // A client that goes away is no longer told anything.
    {
        // The inner scope destroys the client while its voice is still playing. The player must
        // then have forgotten it, or the stop below would call a dead object.
        Client gone(QStringLiteral("gone"), &m_log);
        player()->startPlayAudioWithPath(m_voice, &gone, true);
        ASSERT_TRUE(waitForLog(3));
    }
    EXPECT_EQ(player()->delegate(), nullptr);
    player()->stopPlay();
    EXPECT_EQ(m_log.mid(1), (QStringList{QStringLiteral("b:start"), QStringLiteral("gone:start")}));
}

// A loudspeaker that has to be asked (a sound server) answers later: the client hears of the
// start when it sounds, once; a loudspeaker that answers no is a failure; an answer overtaken by
// a stop tells nobody anything.
TEST_F(FLAudioPlayerTest, ALoudspeakerThatAnswersLaterIsHeardOf)
{
    m_output.answersLater = true;
    // Waits on the playbacks, since no notice comes before the loudspeaker answers. Ended
    // playbacks stay in the list, so the count is of all those asked for in this test.
    const auto asked = [&](size_t count) {
        return QTest::qWaitFor([&] { return m_output.playbacks.size() == count; }, 5000);
    };
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    ASSERT_TRUE(asked(1));
    ASSERT_TRUE(queuedCallsRan());
    EXPECT_TRUE(m_log.isEmpty());
    // A voice counts as playing while the answer is still awaited, although its client has heard
    // nothing yet.
    EXPECT_TRUE(player()->isPlaying());
    m_output.playbacks[0]->answer(true);
    ASSERT_TRUE(waitForLog(1));
    m_timeline->advance(FLAudioPlayer::kLengthIntervalMs);
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("a:start"), QStringLiteral("a:length:0")}));

    player()->startPlayAudioWithPath(m_voice, &m_b, true);
    ASSERT_TRUE(asked(2));
    m_output.playbacks[1]->answer(false);
    // Two notices are there already; the second voice adds the first one's stop, then its own
    // failure and stop.
    ASSERT_TRUE(waitForLog(5));
    EXPECT_EQ(m_log.mid(2), (QStringList{QStringLiteral("a:stop"), QStringLiteral("b:no-output"),
                                         QStringLiteral("b:stop")}));
    EXPECT_FALSE(player()->isPlaying());

    // The answer is on its way when the voice is stopped.
    player()->startPlayAudioWithPath(m_voice, &m_a, true);
    ASSERT_TRUE(asked(3));
    m_output.playbacks[2]->answer(true);
    player()->stopPlay();
    // Lets the overtaken answer reach the player, so that a start wrongly announced for it would
    // be in the log by now.
    ASSERT_TRUE(queuedCallsRan());
    EXPECT_EQ(m_log.mid(5), (QStringList{QStringLiteral("b:stop"), QStringLiteral("a:stop")}));
    EXPECT_FALSE(player()->isPlaying());
}
