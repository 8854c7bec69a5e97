#pragma once

#include <QByteArray>

#include <functional>

//! The loudspeaker or earpiece: plays one WAV image made by FLAudioConvert. Used on the main
//! thread only.
class FLAudioOutput {
public:
    virtual ~FLAudioOutput() = default;
    //! Starts playing once; false when nothing can sound (no device, nothing to play). A device
    //! that must first be asked takes the sound later: isPlaying() stays false until the started
    //! handler has heard whether it did.
    virtual bool play(const QByteArray& wav) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    //! Seconds played so far.
    virtual double currentTime() const = 0;
    //! Called when playback ends by itself: the sound ran out or the device failed.
    void setFinishedHandler(std::function<void()> finished) { m_finished = std::move(finished); }
    //! Called when a sound that play() left to the device starts, or with false when it cannot
    //! (the device did not answer, or refused it); nothing follows a false.
    void setStartedHandler(std::function<void(bool sounding)> started)
    {
        m_started = std::move(started);
    }

protected:
    void notifyFinished()
    {
        if (m_finished)
            m_finished();
    }
    void notifyStarted(bool sounding)
    {
        if (m_started)
            m_started(sounding);
    }

private:
    std::function<void()> m_finished;
    std::function<void(bool)> m_started;
};
