// Voice on the chat screen: holding to talk, what the microphone heard, and a sound server that
// hangs.
#include "ChatScreenTest.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "ui/QEVGrowingTextView.h"
#include "support/LoopGaps.h"
#include "support/PrivateSoundServer.h"
#include "support/VoiceSamples.h"
#include "support/WindowPointer.h"
#include "ui/QEVButton.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVProgressHUD.h"
#include "sound/QEVPulseAudio.h"
#include "voice/FLAudioCache.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioManager.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>

using falen::test::ChatScreenTest;

namespace {

// A second of tone at a quarter of full scale, 8 kHz mono.
QByteArray tone()
{
    // 16000 bytes hold 8000 samples of 16 bits, which is one second at 8 kHz.
    QByteArray pcm(16000, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    // i / 8000.0 is the time in seconds, so one 440 Hz wave spans about 18.2 samples. The peak of
    // 8192 is 32768 / 4.
    for (int i = 0; i < 8000; ++i)
        samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    return pcm;
}

// Puts a capture that reads a PCM file and a clock moved by hand under the recorder. A test sets
// how long a hold lasts with m_clock->advance(), in milliseconds, while waitOverlay() spends real
// time letting the recorder's results reach the screen.
class HoldToTalkTest : public ChatScreenTest {
protected:
    void SetUp() override
    {
        ChatScreenTest::SetUp();
        m_source = m_root.filePath(QStringLiteral("tone.pcm"));
        QFile file(m_source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tone());
        // Closing flushes the samples to disk; the capture opens the file later by its path and
        // must find the whole tone.
        file.close();
        // The path and the shared pointer are copied into the lambda, so the factory holds no
        // reference to the fixture and can be called at any later press.
        FLAudioDevices::setCaptureFactory([source = m_source, clock = m_clock] {
            return std::make_unique<FLFileAudioCapture>(source, clock);
        });
        // Recorder and capture get the same clock, so one advance() moves both the measured length
        // and the samples that come due.
        FLAudioRecorder::resetForTesting(m_clock);
    }

    // Signs in, opens a conversation that already has one row and switches the input bar to the
    // talk button. That first row is why one sent voice makes the row count 2.
    QEVChatViewController* openVoiceChat()
    {
        launchSignedIn();
        QEVChatViewController* chat = openChat(receive({600}));
        chat->setEditType(ChatEditType::Voice);
        settle();
        return chat;
    }
    static qint64 overlay(QEVChatViewController* chat) { return chat->voiceStatusView()->state(); }
    static bool waitOverlay(QEVChatViewController* chat, qint64 state)
    {
        // qWaitFor keeps the event loop running while it polls, for up to 5 s of real time. It
        // returns false on a timeout, so callers have to check the result; a state that comes and
        // goes between two polls can be missed.
        return QTest::qWaitFor([&] { return overlay(chat) == state; }, 5000);
    }

    QString m_source;
    std::shared_ptr<FLManualRecorderClock> m_clock =
        std::make_shared<FLManualRecorderClock>(1772442000.0);
};

} // namespace

// Press, drag out and back in, release inside: the recording is offered and sent; released
// outside it is dropped; too short is refused; 60 s stops by itself.
TEST_F(HoldToTalkTest, DragOutAndInReleaseAndTheLimits)
{
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();

    // The handlers are called directly here, without pointer events, so each step of the gesture
    // can be checked by itself.
    chat->buttonEventDown();
    EXPECT_EQ(button->text(), QStringLiteral("松开 试听"));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    // Leaving the button only arms the cancel; the recording goes on, and coming back in restores
    // the Recording state. Both changes are checked without waiting, so they have to happen inside
    // the call.
    chat->buttonEventLeave();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::CancelArmed);
    chat->buttonEventDragInside();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Recording);
    m_clock->advance(2500);
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    EXPECT_EQ(button->text(), QStringLiteral("按住 录音"));
    EXPECT_EQ(chat->voiceLength(), 2);
    // The voice has to be in the media folder under voiceFileName() before it is sent.
    EXPECT_TRUE(QFile::exists(Utils::cachePathForMedia(chat->voiceFileName())));
    chat->doSend();
    settle();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    // A fatal check, because last() on an empty list is not allowed.
    ASSERT_EQ(chat->messageItems().size(), 2);
    EXPECT_EQ(chat->messageItems().last().message->mType, MessageContentType::Voice);
    EXPECT_EQ(chat->messageItems().last().message->length, 2);

    // Released outside: nothing kept.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    chat->buttonEventLeave();
    // Two seconds is well above the shortest accepted hold, so only the place of the release can
    // be the reason for dropping this recording.
    m_clock->advance(2000);
    chat->buttonEventLeaveUp();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    // Drain the recorder first, then the event loop. Without both, the row count could still be 2
    // merely because a late result had not arrived yet.
    FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
    settle();
    EXPECT_EQ(chat->messageItems().size(), 2);

    // Too short.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    // 400 ms is refused, while a hold of 1080 ms is accepted in a later test, so the minimum lies
    // between the two.
    m_clock->advance(400);
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Hidden));
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(QEVWindow::keyWindow());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("录音时间太短"));

    // The limit stops the recording while the finger is down; presses then change nothing.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    // One second past the limit, with no release sent. The length must come out as 60, not 61.
    m_clock->advance(61000);
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::ReachedMax));
    // Polled separately from the overlay, so the test does not depend on the length being set by
    // the time the state changes.
    ASSERT_TRUE(QTest::qWaitFor([chat] { return chat->voiceLength() == 60; }));
    // What a finger still on the screen may yet send: a leave must not arm the cancel, a release
    // outside must not drop the voice, and a new press must not start over. Only doCancel() ends
    // this state here.
    chat->buttonEventLeave();
    chat->buttonEventLeaveUp();
    chat->buttonEventDown();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::ReachedMax);
    chat->doCancel();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
}

// The press that raises the microphone question records nothing, whatever the answer; the next
// press records, or a refused microphone shows the alert.
TEST_F(HoldToTalkTest, TheFirstPressBeforeTheAnswerRecordsNothing)
{
    m_platform->audioSession->permission = QEVAudioSession::RecordPermission::Undetermined;
    FLAudioRecorder::resetForTesting(m_clock);
    QEVChatViewController* chat = openVoiceChat();

    chat->buttonEventDown();
    // The answer arrives while the press is still held, since no release has been sent. Even a
    // granted microphone must not turn that press into a recording.
    m_platform->audioSession->answerRecordPermission(true);
    // The first settle lets the answer be handled, the wait drains work it may have given the
    // recorder, and the second settle delivers the results. Only then does the check that nothing
    // records mean anything.
    settle();
    FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
    settle();
    EXPECT_NE(overlay(chat), VoiceStatusViewState::Recording);
    EXPECT_EQ(chat->inputBarView()->voiceInputButton()->text(), QStringLiteral("按住 录音"));

    chat->buttonEventDown();
    EXPECT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    // Releasing outside drops this recording, so the refused case below starts from an idle
    // screen.
    chat->buttonEventLeaveUp();

    m_platform->audioSession->permission = QEVAudioSession::RecordPermission::Denied;
    FLAudioRecorder::resetForTesting(m_clock);
    // The chat was opened before this reset, so it is attached to the recorder again by hand; in
    // SetUp the reset comes before the chat opens.
    FLAudioRecorder::shareRecorder()->setDelegate(chat);
    chat->buttonEventDown();
    // Checked with no wait: a refused microphone has to raise the alert within the press itself.
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("无法录音")});
}

// Held through the window while the microphone's samples come 60 ms late in 20 ms pieces, as a
// sound server hands them out, or while it hands nothing for the first 0.9 s: the counter follows
// the finger, the voice is the whole hold, its last sound included, closed within a tenth of a
// second of the release, with the length the panel shows and the message carries. 1.08 s is
// long enough.
TEST_F(HoldToTalkTest, AHoldKeepsEveryWordTheMicrophoneHeard)
{
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();
    falen::test::WindowPointer finger(chat);
    // One hold: how long the finger stays down, how the samples are handed out, the text of the
    // running counter, and the whole seconds that both the panel and the message must show.
    struct Case {
        int heldMs;
        FLFileAudioCapture::Delivery delivery;
        QString counter;
        qint64 seconds;
    };
    // {60, 20} means 60 ms late in pieces of 20 ms; {{0, 900}} is a stall from the start to 900
    // ms. The holds also name the sound files, so each case needs a different heldMs.
    const Case cases[] = {{3000, {60, 20}, QStringLiteral("正在录音:3秒"), 3},
                          {1080, {60, 20}, QStringLiteral("正在录音:1秒"), 1},
                          {2500, {0, 0, {{0, 900}}}, QStringLiteral("正在录音:2秒"), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        const QString heard = m_root.filePath(QStringLiteral("heard-%1.pcm").arg(c.heldMs));
        QFile file(heard);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The sound ends in a louder marker, so losing the last moment of the hold can be told
        // from losing any other part.
        file.write(falen::test::softToneEndingInMarker(c.heldMs));
        file.close();
        // The factory changes for each case while the recorder stays the same, so the recorder has
        // to ask for a new capture at every press.
        FLAudioDevices::setCaptureFactory([heard, clock = m_clock, delivery = c.delivery] {
            return std::make_unique<FLFileAudioCapture>(heard, clock, delivery);
        });
        const qsizetype rows = chat->messageItems().size();

        finger.press(finger.pointOf(button));
        // The clock may move only once the recording has begun; time advanced earlier would not
        // count as part of the hold.
        ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
        m_clock->advance(c.heldMs);
        QLabel* time = chat->voiceStatusView()->timeLabel();
        // The counter has to reach its value before the release, while the finger is still down.
        EXPECT_TRUE(QTest::qWaitFor([&] { return time->text() == c.counter; }, 5000))
            << time->text().toStdString();
        finger.release(finger.pointOf(button));
        // The recorder takes in the release at exactly heldMs before the clock moves again.
        // Samples that are 60 ms late then come due within the next 100 ms; with a clock moved
        // only by hand, they would otherwise never arrive.
        FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
        m_clock->advance(100);
        ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
        EXPECT_EQ(time->text(), QStringLiteral("录音时长:%1秒").arg(c.seconds));
        const QByteArray voice =
            falen::test::decodedVoice(Utils::cachePathForMedia(chat->voiceFileName()));
        const double seconds = c.heldMs / 1000.0;
        // A tenth of a second either way: the 1080 ms hold may decode to between 0.98 and 1.18 s.
        EXPECT_NEAR(falen::test::voiceSeconds(voice), seconds, 0.1);
        // For the 3000 ms hold this listens from 2.93 to 2.99 s. A recording closed without
        // waiting for the 60 ms of late samples would end near 2.94 s and lose nearly all of the
        // marker.
        EXPECT_GT(falen::test::loudness(voice, seconds - 0.07, seconds - 0.01), 5000);

        finger.tap(chat->voiceStatusView()->sendButton());
        settle();
        EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
        ASSERT_EQ(chat->messageItems().size(), rows + 1);
        EXPECT_EQ(chat->messageItems().last().message->length, c.seconds);
    }
}

// A microphone that cannot start says so; one plugged in while the client runs records at the
// next press.
TEST_F(HoldToTalkTest, APressSaysWhyNothingRecordsAndUsesAMicrophoneAddedLater)
{
    bool plugged = false;
    // The session asks this lambda whether a microphone is there, so changing the flag later acts
    // like plugging one in while the client runs.
    QEVPlatform::setAudioSession(QEVAudioSession::createDefault([&] { return plugged; }));
    // A microphone that does not open.
    FLAudioDevices::setCaptureFactory([clock = m_clock] {
        return std::make_unique<FLFileAudioCapture>(QStringLiteral("/nonexistent/microphone"),
                                                    clock);
    });
    FLAudioRecorder::resetForTesting(m_clock);
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();
    falen::test::WindowPointer finger(chat);
    // Title and message are joined, so one comparison covers both texts and also the number of
    // alerts on screen.
    const auto alertMessages = [] {
        QStringList messages;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            messages << alert->title() + QLatin1Char('|') + alert->message();
        return messages;
    };

    finger.press(finger.pointOf(button));
    // No wait here: that no device is listed is known at the press. A listed device that fails to
    // start is found out later, which is why the next case polls.
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("无法录音|这台设备没有可用的麦克风")});
    finger.release(finger.pointOf(button));
    closeAlerts();

    // Listed at the press, but it does not start.
    plugged = true;
    finger.press(finger.pointOf(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("无法录音|录音没有成功，请稍后再试")});
    // The overlay and the label are back to idle although the finger is still down.
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    EXPECT_EQ(button->text(), QStringLiteral("按住 录音"));
    finger.release(finger.pointOf(button));
    closeAlerts();

    // The recorder is not reset after the failed start, so that failure must not stop the next
    // press from recording.
    FLAudioDevices::setCaptureFactory([source = m_source, clock = m_clock] {
        return std::make_unique<FLFileAudioCapture>(source, clock);
    });
    finger.press(finger.pointOf(button));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(1500);
    finger.release(finger.pointOf(button));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    // 1500 ms gives 2 here and 2500 ms also gives 2 in the tests above. Cutting off the fraction
    // would give 1 for this hold, and rounding halves up would give 3 for the other; rounding a
    // half to the even number fits both.
    EXPECT_EQ(chat->voiceLength(), 2);
    EXPECT_TRUE(alertMessages().isEmpty());
    // The session installed above reads a local variable of this test, so the fixture's own goes
    // back in.
    QEVPlatform::setAudioSession(m_platform->audioSession);
}

// The client's own microphone and loudspeaker on a sound server of the test's own, which then
// hangs (stopped where it stands, its connection still open): a press of "按住 录音" and a tap on
// a voice cost the window nothing, and each says in the app's words that nothing can be recorded
// or played. Once the server goes on, the next press records.
TEST_F(ChatScreenTest, ASoundServerThatHangsNeverHoldsTheWindow)
{
    if (!falen::test::PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    // Declared before the server, so the folder is destroyed after it.
    QTemporaryDir folder;
    falen::test::PrivateSoundServer sound(folder.path());
    ASSERT_TRUE(sound.start());
    // A variable that is not set comes back as a null array, which differs from an empty one; the
    // guard uses this to choose between unsetting and restoring.
    const QByteArray previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", sound.address().toUtf8());
    // Locals are destroyed in reverse order, so this runs before the server goes away, and the
    // player and recorder are reset while it still exists.
    const auto restore = qScopeGuard([&] {
        FLAudioPlayer::resetForTesting();
        FLAudioRecorder::resetForTesting();
        FLAudioDevices::setOutputFactory({});
        if (previousServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", previousServer);
    });
    // Has to follow the change of PULSE_SERVER, so that the sound services connect to the private
    // server and not to the desktop's.
    QEVAppDelegate::installPlatformServices();
    FLAudioRecorder::resetForTesting();
    FLAudioPlayer::resetForTesting();

    // A voice of the friend's, already in the media folder.
    const QString url = QStringLiteral("http://127.0.0.1:9/hung.amr");
    {
        // The file is stored under the key derived from the URL, so the voice becomes ready from
        // the cache and nothing needs to answer at that address.
        QFile file(FLAudioCache::cachePathForKey(FLAudioManager::cacheKeyForURL(QUrl(url))));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 16000 zero bytes are one second of silence in the format tone() uses, which agrees with
        // the length of 1 set on the message.
        file.write(FLAudioConvert::amrDataFromWaveData(QByteArray(16000, '\0')));
    }
    launchSignedIn();
    auto voice = std::make_shared<QEVMessage>();
    voice->mSenderId = kFriend;
    voice->mType = MessageContentType::Voice;
    voice->mContent = url;
    voice->length = 1;
    voice->msgtype = 2;
    voice->mRecvTime = QEVClock::now();
    voice->setMOriginateMessageID(++m_serverId);
    voice->sessionType = SessionType::Person;
    QEVMessageDataHandler::handler()->processReceiverMessages({voice});
    QEVChatViewController* chat = openChat(QEVMessageDataHandler::handler()->getTopicWithContactId(
        kFriend, TopicReceiverType::Contact));
    falen::test::WindowPointer finger(chat);
    finger.tap(chat->inputBarView()->leftOperButton());
    settle();
    QEVButton* talk = chat->inputBarView()->voiceInputButton();
    ASSERT_EQ(talk->text(), QStringLiteral("按住 录音"));
    const auto lastRow = [&] { return chat->rowViewAt(int(chat->messageItems().size()) - 1); };
    QEVVoiceView* bubble = lastRow()->contentVoiceView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->state() == QEVVoiceView::Ready; }, 5000));
    const auto overlay = [&] { return chat->voiceStatusView()->state(); };
    const auto alerts = [] {
        QStringList shown;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            shown << alert->title() + QLatin1Char('|') + alert->message();
        return shown;
    };
    // A hold of a second and a half records.
    const auto holdRecords = [&] {
        finger.press(finger.pointOf(talk));
        if (!QTest::qWaitFor([&] { return overlay() == VoiceStatusViewState::Recording; }, 5000))
            return false;
        QTest::qWait(1500);
        finger.release(finger.pointOf(talk));
        return QTest::qWaitFor([&] { return overlay() == VoiceStatusViewState::Recorded; }, 5000);
    };
    const auto cancelRecording = [&] {
        finger.tap(chat->voiceStatusView()->cancelButton());
        settle();
        EXPECT_EQ(overlay(), VoiceStatusViewState::Hidden);
    };
    // The connection is up when the server hangs, as on a desktop where it hangs later.
    ASSERT_TRUE(holdRecords());

    sound.hang();
    // Started after the hang and read before the resume, so only stalls during the hang are
    // measured.
    falen::test::LoopGaps gaps;
    // "试听" of what was recorded.
    finger.tap(chat->voiceStatusView()->controlButton());
    // The failure shows only once the server has not replied in time, hence the longer limit of 10
    // s.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return falen::test::shownNote(chat->window()) == QStringLiteral("没有可用的扬声器，无法播放");
    }, 10000));
    // A failed playback must not lose the recording; it is still on offer.
    EXPECT_EQ(overlay(), VoiceStatusViewState::Recorded);
    cancelRecording();
    finger.press(finger.pointOf(talk));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 10000));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("无法录音|这台设备没有可用的麦克风")});
    finger.release(finger.pointOf(talk));
    EXPECT_EQ(overlay(), VoiceStatusViewState::Hidden);
    EXPECT_EQ(talk->text(), QStringLiteral("按住 录音"));
    closeAlerts();
    finger.tap(lastRow()->bgBubbleButton());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return falen::test::shownNote(chat->window()) == QStringLiteral("没有可用的扬声器，无法播放");
    }, 10000));
    // The bubble has to return to Ready, so that it can be tapped again.
    EXPECT_EQ(bubble->state(), QEVVoiceView::Ready);
    const qint64 longest = gaps.longestMs();
    qInfo() << "the main thread's longest stall on a hung sound server:" << longest << "ms";
    // A main thread that waited for even one reply would stall for the whole timeout, four times
    // this bound.
    EXPECT_LT(longest, QEVPulseAudio::kReplyTimeoutMs / 4);

    sound.resume();
    // Nothing is reset after the resume, so recorder and connection have to recover by themselves.
    EXPECT_TRUE(holdRecords());
    cancelRecording();
}

namespace {

// The fatal checks return only from this helper; the calling test goes on to its next picture.
// Pending events run first, so that waiting layout and paint work is in the image.
void saveScreen(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(falen::test::screenshotDirectory() + QLatin1Char('/') + name));
}

} // namespace

// A conversation with every row kind, then the pad, the keyboard and the recording overlay.
TEST_F(HoldToTalkTest, Screenshots)
{
    launchSignedIn();
    const QString local = QStringLiteral("shot.webp");
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(120, 170, 90));
    // The format is named because Qt would otherwise choose it from the .webp suffix; the file
    // holds JPEG data under that name.
    ASSERT_TRUE(photo.save(Utils::cachePathForMedia(local), "JPEG"));
    const QEVTopicPtr topic = receive({4000, 3000});
    // The server id also serves as the age in seconds: 900 was received 15 minutes ago, and 700 is
    // the newest of the three.
    const auto add = [](quint64 type, qint64 sender, const QString& content, qint64 serverId) {
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = sender;
        message->mType = type;
        message->mContent = content;
        message->length = 5;
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now().addSecs(-serverId);
        message->setMOriginateMessageID(serverId);
        message->sessionType = SessionType::Person;
        return message;
    };
    QEVMessageDataHandler::handler()->processReceiverMessages(
        {add(MessageContentType::Voice, kFriend, QStringLiteral("http://127.0.0.1:9/v.amr"), 900),
         add(MessageContentType::Flower, kFriend, QStringLiteral("1"), 800),
         add(MessageContentType::News, kFriend,
             QStringLiteral("{\"template\":1,\"articleCount\":1,\"articles\":[{\"title\":"
                            "\"春季运动会通知\",\"picUrl\":\"\",\"url\":\"http://127.0.0.1:9/a\","
                            "\"description\":\"本周五上午九点在操场举行。\"}]}"),
             700)});
    QEVChatViewController* chat = openChat(topic);
    chat->sendMessageWithText(QStringLiteral("好的，谢谢老师！详情见 http://example.com/notice"));
    chat->sendEncodedPicture(Utils::cachePathForMedia(local), QByteArray("RIFF"));
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_conversation.png"));

    chat->toggleRight();
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_pad_open.png"));

    chat->toggleLeft();
    chat->toggleLeft();
    QEVKeyboardInfo info;
    // Keyboard frames are in screen coordinates, so the lowest 216 pixels of the chat are mapped
    // to global. In a chat 640 high, the keyboard's top edge is at its own y of 424.
    info.endFrame = QRectF(chat->mapToGlobal(QPoint(0, chat->height() - 216)),
                           QSizeF(chat->width(), 216));
    QEVKeyboardEvents::instance()->postWillShow(info);
    chat->inputBarView()->textView()->setText(QStringLiteral("明天几点到校？"));
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_keyboard_up.png"));
    // Hidden again, so that the overlay pictures are taken without the keyboard.
    QEVKeyboardEvents::instance()->postWillHide(info);

    chat->setEditType(ChatEditType::Voice);
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(3000);
    // The condition never holds, so this just runs the event loop for the full 300 ms, giving the
    // overlay time to show the 3 seconds; the check itself cannot fail.
    ASSERT_TRUE(QTest::qWaitFor([] { return false; }, 300) || true);
    saveScreen(m_delegate->window(), QStringLiteral("chat_overlay_recording.png"));
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    saveScreen(m_delegate->window(), QStringLiteral("chat_overlay_recorded.png"));
    chat->doCancel();
}

// A tap on a picture bubble, delivered to the window as the platform delivers it, opens the
