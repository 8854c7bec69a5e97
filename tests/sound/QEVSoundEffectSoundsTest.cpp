/*
 * Opens the bundled file behind each alert sound number, then checks that numbers out of range
 * never ask for a player.
 */
#include "sound/QEVSoundEffectSounds.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(QEVSoundEffectSoundsTest, EveryAlertSoundIsBundled)
{
    for (int i = 0; i < QEVSystemSounds::kAlertSoundCount; ++i) {
        const QString path = QUrl(QEVSoundEffectSounds::soundSource(i)).path();
        // QFile finds resources by a leading colon, not a URL scheme: qrc:/a.wav is opened as
        // :/a.wav.
        QFile file(QLatin1Char(':') + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(file.read(4) == "RIFF");
    }
    // Numbers outside the list play nothing and do not fail.
    int playersMade = 0;
    // The factory hands back no player; its count alone shows whether one was asked for.
    QEVSoundEffectSounds sounds([&] {
        ++playersMade;
        return std::unique_ptr<QEVSystemSounds>();
    });
    sounds.playAlertSound(-1);
    sounds.playAlertSound(QEVSystemSounds::kAlertSoundCount);
    EXPECT_EQ(playersMade, 0);
}

} // namespace
