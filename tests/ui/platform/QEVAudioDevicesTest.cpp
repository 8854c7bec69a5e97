// The microphone and loudspeaker through Qt Multimedia, on a machine without either (as the test
// machines are): the voice library fails cleanly instead of waiting for sound.
#include "foundation/platform/QEVRecordingPlatform.h"
#include "ui/platform/QEVAudioSinkOutput.h"
#include "ui/platform/QEVAudioSourceCapture.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLAudioRecorder.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Both tests expect the failure path, so a machine with either kind of device skips the two of
// them.
class QEVAudioDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but gtest still calls TearDown, which
        // therefore has to work when no factory was set.
        if (!QMediaDevices::defaultAudioInput().isNull()
            || !QMediaDevices::defaultAudioOutput().isNull())
            GTEST_SKIP() << "this machine has audio devices";
        FLAudioDevices::setCaptureFactory([] { return std::make_unique<QEVAudioSourceCapture>(); });
        FLAudioDevices::setOutputFactory([] { return std::make_unique<QEVAudioSinkOutput>(); });
    }
    void TearDown() override
    {
        // The shared recorder and player outlive a test, so they are reset here along with the
        // factories.
        FLAudioRecorder::resetForTesting();
        FLAudioPlayer::resetForTesting();
        FLAudioDevices::setCaptureFactory({});
        FLAudioDevices::setOutputFactory({});
    }
    // Built before SetUp and destroyed after TearDown, so it is there through both resets.
    QEVRecordingPlatform m_platform;
};

} // namespace

TEST_F(QEVAudioDevicesTest, WithoutAMicrophoneARecordingFailsToStart)
{
    struct Listener : FLAudioRecorderDelegate {
        void didStartRecord() override { events << QStringLiteral("start"); }
        void didRecordFailedWithError(qint64 code) override
        {
            events << QStringLiteral("fail:%1").arg(code);
        }
        QStringList events;
    } listener;
    FLAudioRecorder::resetForTesting();
    FLAudioRecorder::shareRecorder()->setDelegate(&listener);
    FLAudioRecorder::shareRecorder()->startRecord();
    // The wait ends on any event, so a wrong start shows up in the comparison below and not as a
    // time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.events.isEmpty(); }, 5000));
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("fail:1")});
}

TEST_F(QEVAudioDevicesTest, WithoutALoudspeakerAVoiceStopsAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.amr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16,000 bytes are 8,000 samples, one second at 8 kHz: 50 frames of 32 bytes after the 6-byte
    // magic, 1,606 bytes in all.
    file.write(FLAudioConvert::amrDataFromWaveData(QByteArray(16000, '\0')));
    // QFile buffers its writes; closing puts the whole voice on disk before the player opens the
    // path.
    file.close();
    struct Listener : FLAudioPlayerDelegate {
        void didStartPlay() override { events << QStringLiteral("start"); }
        void didStopPlay() override { events << QStringLiteral("stop"); }
        QStringList events;
    } listener;
    FLAudioPlayer::resetForTesting();
    FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(path, &listener, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.events.isEmpty(); }, 5000));
    // The stop comes without a start before it. The listener does not record didFailPlay, so a
    // failure report would not appear in this list.
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("stop")});
}
