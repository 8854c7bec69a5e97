#pragma once

#include "foundation/platform/QEVSystemSounds.h"

#include <memory>

//! Plays the bundled alert sounds (QEVSoundEffectSounds::soundSource) through the desktop's
//! sound server, each play on a stream of its own: the server at the time of the play sounds it,
//! so one that started, stopped or restarted meanwhile is followed, and plays that overlap all
//! sound. Without a server a play sounds nothing. Used on the main thread, which never waits for
//! the server: a connection is made on a thread of its own, and the sounds asked for meanwhile
//! play once it is up, or are skipped when no server answers.
class QEVPulseAlertPlayer final : public QEVSystemSounds {
public:
    QEVPulseAlertPlayer();
    ~QEVPulseAlertPlayer() override;

    void playAlertSound(int index) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
