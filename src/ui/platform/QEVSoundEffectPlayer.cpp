/*
 * Plays numbered alert sounds, building each QSoundEffect at its first use and keeping it for
 * later plays; a number out of range or a sound that failed to load is only logged.
 */
#include "ui/platform/QEVSoundEffectPlayer.h"

#include "foundation/QEVLog.h"
#include "ui/platform/QEVSoundEffectSounds.h"

#include <QSoundEffect>
#include <QUrl>

QEVSoundEffectPlayer::QEVSoundEffectPlayer() = default;

QEVSoundEffectPlayer::~QEVSoundEffectPlayer() = default;

void QEVSoundEffectPlayer::playAlertSound(int index)
{
    if (index < 0 || index >= kAlertSoundCount) {
        qCInfo(lcFalen) << "sounds: no alert sound" << index;
        return;
    }
    // A reference into the array, so the effect made below is kept there.
    std::unique_ptr<QSoundEffect>& effect = m_effects[size_t(index)];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QEVSoundEffectSounds::soundSource(index)));
    }
    if (effect->status() == QSoundEffect::Error) {
        qCInfo(lcFalen) << "sounds: alert sound" << index << "cannot play here";
        return;
    }
    // A sound still loading starts once it is ready.
    effect->play();
}
