#pragma once

#include "foundation/platform/QEVSystemSounds.h"

#include <QString>

#include <array>
#include <memory>

class QSoundEffect;

//! Plays the bundled alert sounds (":/sounds/alert<index>.wav") through Qt Multimedia. Without an
//! audio device a sound fails to load and plays nothing.
class QEVSoundEffectSounds final : public QEVSystemSounds {
public:
    QEVSoundEffectSounds();
    ~QEVSoundEffectSounds() override;
    void playAlertSound(int index) override;

    static QString soundSource(int index);

private:
    std::array<std::unique_ptr<QSoundEffect>, kAlertSoundCount> m_effects;
};
