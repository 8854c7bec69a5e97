#pragma once

#include "foundation/platform/QEVSystemSounds.h"

#include <QString>

#include <functional>
#include <memory>

//! The bundled alert sounds (":/sounds/alert<index>.wav"), played through the desktop's sound
//! server by the multimedia library, which the client loads with the first sound
//! (QEVMultimediaModule). Without a sound server, or without that library, a sound plays nothing.
class QEVSoundEffectSounds final : public QEVSystemSounds {
public:
    //! Makes the player of the sounds, asked at the first sound: the library's, loaded then;
    //! null where it cannot play.
    using PlayerFactory = std::function<std::unique_ptr<QEVSystemSounds>()>;

    explicit QEVSoundEffectSounds(PlayerFactory createPlayer);
    ~QEVSoundEffectSounds() override;

    void playAlertSound(int index) override;

    static QString soundSource(int index);

private:
    PlayerFactory m_createPlayer;
    std::unique_ptr<QEVSystemSounds> m_player;
};
