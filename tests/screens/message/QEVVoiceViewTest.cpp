// The voice bubble's control with the real audio manager on a loopback server and a recording
// loudspeaker.
#include "../../ui/UiTestSupport.h"
#include "../../voice/VoiceHttpServer.h"

#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "screens/message/QEVVoiceView.h"
#include "ui/QEVActivityIndicator.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "voice/FLAudioCache.h"
#include "voice/FLAudioManager.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLRecordingAudioOutput.h"

#include <QFile>
#include <QTest>

using falen::test::VoiceHttpServer;

namespace {

//! What a voice that could not be fetched shows in its picture's place.
QPixmap failedMark()
{
    return QEVImages::named(QStringLiteral("Msg_send_status_failed.png"));
}

class VoiceViewTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // The manager, player and settings are shared by the whole process. They are reset before
        // and after each test so that no voice, delegate or setting carries over.
        FLAudioManager::resetForTesting();
        FLAudioPlayer::resetForTesting();
        QEVSetting::resetForTesting();
        // Two different colours, so that comparing pictures tells the resting image from an
        // animation frame.
        still.fill(Qt::darkGray);
        frame.fill(Qt::blue);
        // A few seconds of voice: 200 frames of the 12.2 kbit/s mode.
        server.body = QByteArray("#!AMR\n") + QByteArray(200 * 32, '\x3C');
    }
    void TearDown() override
    {
        // Comes before the resets: a bubble that goes away stops its voice and clears the player's
        // delegate, and it should do so on the player it used. The views are also children of the
        // window, and a Qt parent deletes its children, so these owners must let go before the
        // window does.
        views.clear();
        FLAudioPlayer::resetForTesting();
        FLAudioManager::resetForTesting();
        QEVSetting::resetForTesting();
        KeyWindowTest::TearDown();
    }
    // Creates a bubble that starts loading at once. The fixture keeps ownership in views; the
    // returned pointer is valid until that entry is removed.
    QEVVoiceView* voice(const QString& path)
    {
        auto view = std::make_unique<QEVVoiceView>(window.get());
        view->setNormalImage(still);
        view->setAnimationImages({frame, frame, still});
        // Fetched afresh, whatever an earlier test left in the media folder.
        QFile::remove(FLAudioCache::cachePathForKey(FLAudioManager::cacheKeyForURL(server.url(path))));
        // This call starts the fetch without a tap, so a test must set hold or gone on the server
        // before calling voice(). The cached file has to be removed by now, or the voice could
        // come from disk and the request counts would be wrong.
        view->setSoundURL(server.url(path));
        view->show();
        views.push_back(std::move(view));
        return views.back().get();
    }
    // Runs the event loop while it waits, which the loopback replies need in order to arrive.
    // Returns false after five seconds, so callers assert on it.
    static bool reaches(QEVVoiceView* view, qint64 state)
    {
        return QTest::qWaitFor([&] { return view->state() == state; }, 5000);
    }

    QEVRecordingPlatform platform;
    FLRecordingAudioOutput output;
    VoiceHttpServer server;
    QPixmap still{21, 21};
    QPixmap frame{21, 21};
    // Kept in order of creation: pop_back() drops the newest bubble and leaves the earlier ones in
    // place.
    std::vector<std::unique_ptr<QEVVoiceView>> views;
};

} // namespace

TEST_F(VoiceViewTest, LoadsWithASpinnerThenPlaysAndStopsOnTaps)
{
    // Holding the reply keeps the bubble in Loading long enough to check the spinner and the
    // ignored tap.
    server.hold = true;
    QEVVoiceView* view = voice(QStringLiteral("/a.amr"));
    EXPECT_EQ(view->state(), QEVVoiceView::Loading);
    EXPECT_TRUE(view->spinView()->isVisible());
    EXPECT_TRUE(view->spinView()->isAnimating());
    EXPECT_TRUE(view->contentImageView()->isHidden());
    // The request must have reached the server before release(), otherwise there would be nothing
    // held to let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    view->togglePlayOrStop(); // while loading: nothing
    EXPECT_EQ(view->state(), QEVVoiceView::Loading);

    server.release();
    ASSERT_TRUE(reaches(view, QEVVoiceView::Ready));
    EXPECT_TRUE(view->spinView()->isHidden());
    EXPECT_FALSE(view->spinView()->isAnimating());
    EXPECT_EQ(view->contentImageView()->image().toImage(), still.toImage());
    // The end of loading must not start the voice; that takes a tap.
    EXPECT_TRUE(output.playbacks.empty());

    view->togglePlayOrStop();
    // Playing is reached through the event loop and has to be waited for. Stopping takes effect
    // within the tap, so the state is checked right after it below.
    ASSERT_TRUE(reaches(view, QEVVoiceView::Playing));
    ASSERT_EQ(output.playbacks.size(), 1u);
    EXPECT_TRUE(view->isAnimating());
    view->togglePlayOrStop();
    EXPECT_EQ(view->state(), QEVVoiceView::Ready);
    EXPECT_TRUE(output.playbacks[0]->stopped);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->contentImageView()->image().toImage(), still.toImage());
    // Still one request after loading, playing and stopping: the voice plays from what the first
    // fetch brought.
    EXPECT_EQ(server.requests(QStringLiteral("/a.amr")), 1);
}

TEST_F(VoiceViewTest, ASecondBubbleStopsTheFirst)
{
    QEVVoiceView* first = voice(QStringLiteral("/first.amr"));
    QEVVoiceView* second = voice(QStringLiteral("/second.amr"));
    ASSERT_TRUE(reaches(first, QEVVoiceView::Ready));
    ASSERT_TRUE(reaches(second, QEVVoiceView::Ready));
    first->togglePlayOrStop();
    ASSERT_TRUE(reaches(first, QEVVoiceView::Playing));
    second->togglePlayOrStop();
    // Checked without waiting: the second tap itself puts the first bubble back to Ready, before
    // the second voice has to be playing.
    EXPECT_EQ(first->state(), QEVVoiceView::Ready);
    ASSERT_TRUE(reaches(second, QEVVoiceView::Playing));
    ASSERT_EQ(output.playbacks.size(), 2u);
    // Playbacks are recorded in the order they start, so index 0 is the first bubble's voice and
    // index 1 the second's.
    EXPECT_TRUE(output.playbacks[0]->stopped);
    EXPECT_FALSE(output.playbacks[1]->stopped);
}

// A voice the service could not give shows that it failed, not the picture of a playable voice;
// a tap fetches again under the spinner and says so when that fails too; once the file is back,
// one tap fetches it and plays it.
TEST_F(VoiceViewTest, AFailedLoadShowsItFailedAndATapFetchesThenPlays)
{
    const QString path = QStringLiteral("/teacher.amr");
    // Set before voice(), whose fetch begins at once and has to meet the missing file.
    server.gone << path;
    QEVVoiceView* view = voice(path);
    ASSERT_TRUE(reaches(view, QEVVoiceView::Failed));
    EXPECT_TRUE(view->spinView()->isHidden());
    EXPECT_TRUE(view->contentImageView()->isVisible());
    EXPECT_EQ(view->contentImageView()->image().toImage(),
              failedMark().toImage());
    EXPECT_TRUE(falen::test::shownNote(window.get()).isEmpty()); // no tap asked for it

    server.hold = true;
    // The path is still gone, so this fetch must fail too; holding it makes the spinner of the
    // second attempt visible to the test.
    view->togglePlayOrStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(view->state(), QEVVoiceView::Loading);
    EXPECT_TRUE(view->spinView()->isVisible());
    server.release();
    ASSERT_TRUE(reaches(view, QEVVoiceView::Failed));
    // The same failure that passed silently on the first load now shows a note, because a tap
    // asked for the voice.
    EXPECT_EQ(falen::test::shownNote(window.get()), QStringLiteral("语音下载失败，请稍后重试"));
    EXPECT_EQ(view->contentImageView()->image().toImage(),
              failedMark().toImage());
    EXPECT_TRUE(output.playbacks.empty());

    server.gone.clear();
    view->togglePlayOrStop();
    ASSERT_TRUE(reaches(view, QEVVoiceView::Playing));
    ASSERT_EQ(output.playbacks.size(), 1u);
    // Three requests: the first load, the tap that failed and the tap that played. The tap below
    // only stops the voice and needs none.
    EXPECT_EQ(server.requests(path), 3);
    view->togglePlayOrStop();
    EXPECT_EQ(view->state(), QEVVoiceView::Ready);
    EXPECT_EQ(view->contentImageView()->image().toImage(), still.toImage());
}

TEST_F(VoiceViewTest, ABubbleGoingAwayStopsOnlyTheVoiceItStarted)
{
    QEVVoiceView* playing = voice(QStringLiteral("/playing.amr"));
    // Its state is never waited for, so it may still be loading when it is dropped below.
    voice(QStringLiteral("/other.amr"));
    ASSERT_TRUE(reaches(playing, QEVVoiceView::Ready));
    playing->togglePlayOrStop();
    ASSERT_TRUE(reaches(playing, QEVVoiceView::Playing));

    // A rebuilt list drops the other bubbles: the voice plays on.
    views.pop_back();
    // No waiting is needed: pop_back() destroys the other bubble on the spot, so a wrongly stopped
    // voice would show at once.
    EXPECT_EQ(playing->state(), QEVVoiceView::Playing);
    EXPECT_FALSE(output.playbacks[0]->stopped);
    EXPECT_TRUE(FLAudioPlayer::sharePlayer()->isPlaying());

    views.clear();
    EXPECT_TRUE(output.playbacks[0]->stopped);
    EXPECT_FALSE(FLAudioPlayer::sharePlayer()->isPlaying());
    // The player must not keep pointing at a bubble that has been destroyed.
    EXPECT_EQ(FLAudioPlayer::sharePlayer()->delegate(), nullptr);
}

TEST_F(VoiceViewTest, WithoutALoudspeakerATapSaysSoAndTheBubbleStaysReady)
{
    // The fetch needs no loudspeaker, so the bubble still becomes Ready; only the attempt to play
    // meets the missing output.
    output.available = false;
    QEVVoiceView* view = voice(QStringLiteral("/quiet.amr"));
    ASSERT_TRUE(reaches(view, QEVVoiceView::Ready));
    view->togglePlayOrStop();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return falen::test::shownNote(window.get()) == QStringLiteral("没有可用的扬声器，无法播放");
    }, 5000));
    // The voice itself is fine, so the bubble returns to Ready and not to Failed, and another tap
    // can try again.
    EXPECT_EQ(view->state(), QEVVoiceView::Ready);
    EXPECT_FALSE(view->isAnimating());
}
