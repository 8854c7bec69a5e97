#pragma once

#include "foundation/platform/QEVSystemSounds.h"

#include <QString>

#include <memory>

//! The bundled alert sounds (":/sounds/alert<index>.wav"), played through the desktop's sound
//! server by the multimedia library, which the client loads with the first sound
//! (QEVMultimediaModule). Without a sound server, or without that library, a sound plays nothing.
class QEVSoundEffectSounds final : public QEVSystemSounds {
public:
    QEVSoundEffectSounds();
    ~QEVSoundEffectSounds() override;

    void playAlertSound(int index) override;

    static QString soundSource(int index);

private:
    std::unique_ptr<QEVSystemSounds> m_player;
};
