// The new-message sound against a sound server that takes the connection and never answers (one
// stopped with SIGSTOP): the window does not wait for it, and the sounds are skipped.
#include "foundation/QEVLog.h"
#include "sound/QEVPulseAlertPlayer.h"
#include "sound/QEVPulseAudio.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(QEVPulseAlertPlayerTest, AServerThatNeverAnswersCostsTheMainThreadNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Connections wait in the socket's backlog, where nothing ever reads them.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(folder.filePath(QStringLiteral("hung"))));
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + hung.fullServerName().toUtf8());
    QStringList log;
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) { log << line; });
    {
        QEVPulseAlertPlayer player;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            player.playAlertSound(i);
        // Waiting for the server even once would take a whole reply timeout.
        EXPECT_LT(clock.elapsed(), QEVPulseAudio::kReplyTimeoutMs);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return log.filter(QStringLiteral("alert sounds skipped")).size() == 1; },
            4 * QEVPulseAudio::kReplyTimeoutMs));
        EXPECT_TRUE(log.filter(QStringLiteral("alert sounds skipped")).first().contains(
            QStringLiteral("3")));
        EXPECT_FALSE(QEVPulseAudio::shared().isReady());
    }
    QEVLog::setSinkForTesting({});
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

} // namespace
