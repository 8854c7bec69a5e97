#pragma once

#include "voice/FLAudioCapture.h"

#include <memory>

//! The microphone through the desktop's sound server: the server's microphone at the time of
//! open(), read at 8 kHz mono 16-bit in pieces of a few tens of milliseconds, each told when it
//! was heard by the stream's own timing (a source that is idle, or that the server moves to
//! another device, hands nothing for a while). Created and used on the recorder's thread, whose
//! loop hears when samples are ready.
class QEVPulseSourceCapture final : public FLAudioCapture {
public:
    //! The server hands samples over this often; a pull hands out all that came since the one
    //! before, more when the recorder's thread ran late.
    static constexpr int kPieceMs = 20;

    QEVPulseSourceCapture();
    ~QEVPulseSourceCapture() override;

    //! Whether the sound server has a microphone now; waits for the server.
    static bool hasInputDevice();

    //! Asks the server, waiting for it: on the recorder's thread only. One that does not answer
    //! has no microphone for this recording.
    bool open() override;
    bool foundNoDevice() const override;
    bool start(Sink sink, std::function<void()> failed) override;
    void pull() override;
    bool isDelivering() override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
