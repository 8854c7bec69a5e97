#pragma once

#include <functional>
#include <memory>

class FLAudioCapture;
class FLAudioOutput;

//! Where the voice library gets its microphone and loudspeaker. The headless core has neither
//! (a recording fails to start, a voice ends at once); the client installs its audio devices at
//! start-up and tests install fakes.
class FLAudioDevices {
public:
    using CaptureFactory = std::function<std::unique_ptr<FLAudioCapture>()>;
    using OutputFactory = std::function<std::unique_ptr<FLAudioOutput>()>;

    FLAudioDevices() = delete;

    //! A new capture, or null without a microphone. Safe from any thread.
    static std::unique_ptr<FLAudioCapture> createCapture();
    //! A new output, or null without a loudspeaker.
    static std::unique_ptr<FLAudioOutput> createOutput();
    //! An empty factory removes the device.
    static void setCaptureFactory(CaptureFactory factory);
    static void setOutputFactory(OutputFactory factory);
};
