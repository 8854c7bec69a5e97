#pragma once

#include "foundation/platform/QEVSystemSounds.h"

#include <array>
#include <memory>

class QSoundEffect;

//! Plays the bundled alert sounds (QEVSoundEffectSounds::soundSource) through Qt Multimedia.
//! Without an audio device a sound fails to load and plays nothing.
class QEVSoundEffectPlayer final : public QEVSystemSounds {
public:
    QEVSoundEffectPlayer();
    ~QEVSoundEffectPlayer() override;

    void playAlertSound(int index) override;

private:
    std::array<std::unique_ptr<QSoundEffect>, kAlertSoundCount> m_effects;
};
