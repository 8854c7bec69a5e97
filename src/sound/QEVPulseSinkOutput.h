#pragma once

#include "voice/FLAudioOutput.h"

#include <memory>

//! The loudspeaker through the desktop's sound server: the server's output at the time of
//! play() sounds a WAV image's samples, at 8 kHz mono 16-bit, with a tenth of a second ahead of
//! it. Used on the main thread, which never waits for the server: play() asks it (connecting on
//! a thread of its own when needed), and the started handler hears whether the sound started,
//! false when the server did not answer within its reply time.
class QEVPulseSinkOutput final : public FLAudioOutput {
public:
    //! How far the samples given to the server run ahead of what is heard.
    static constexpr int kAheadMs = 100;

    QEVPulseSinkOutput();
    ~QEVPulseSinkOutput() override;

    bool play(const QByteArray& wav) override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
