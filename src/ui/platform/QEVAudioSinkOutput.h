#pragma once

#include "voice/FLAudioOutput.h"

#include <memory>

//! The loudspeaker through Qt Multimedia: the default output plays a WAV image's samples, at
//! 8 kHz mono 16-bit or converted to the device's own format.
class QEVAudioSinkOutput final : public FLAudioOutput {
public:
    QEVAudioSinkOutput();
    ~QEVAudioSinkOutput() override;

    bool play(const QByteArray& wav) override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
