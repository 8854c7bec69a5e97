#pragma once

#include <QByteArray>

#include <functional>

//! The loudspeaker or earpiece: plays one WAV image made by FLAudioConvert. Used on the main
//! thread only.
class FLAudioOutput {
public:
    virtual ~FLAudioOutput() = default;
    //! Starts playing once; false when nothing can sound (no device, nothing to play).
    virtual bool play(const QByteArray& wav) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    //! Seconds played so far.
    virtual double currentTime() const = 0;
    //! Called when playback ends by itself: the sound ran out or the device failed.
    void setFinishedHandler(std::function<void()> finished) { m_finished = std::move(finished); }

protected:
    void notifyFinished()
    {
        if (m_finished)
            m_finished();
    }

private:
    std::function<void()> m_finished;
};
