#pragma once

#include "voice/FLAudioCapture.h"

#include <memory>

//! The microphone through Qt Multimedia: the default input at 8 kHz mono 16-bit, or in the
//! device's own format converted to that. Created and used on the recorder's thread.
class QEVAudioSourceCapture final : public FLAudioCapture {
public:
    QEVAudioSourceCapture();
    ~QEVAudioSourceCapture() override;

    //! Whether the machine lists any audio input.
    static bool hasInputDevice();

    bool open() override;
    bool start(Sink sink, std::function<void()> failed) override;
    void pull() override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
