#pragma once

#include <memory>

//! The short alert sounds of new messages, numbered from 0 in the order of the sound settings
//! screen (铃声1 is 0). A sound that cannot play plays nothing.
class QEVSystemSounds {
public:
    static constexpr int kAlertSoundCount = 4;

    virtual ~QEVSystemSounds() = default;
    virtual void playAlertSound(int index) = 0;

    //! Without audio output (the headless core): only logs which sound would play. The client
    //! installs a player of the bundled sounds.
    static std::shared_ptr<QEVSystemSounds> createDefault();
};
