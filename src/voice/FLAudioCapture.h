#pragma once

#include <QtGlobal>

#include <functional>

//! The microphone: a source of 8 kHz mono signed 16-bit PCM (an implementation converts when
//! its device records otherwise). Used on the recorder's thread only.
class FLAudioCapture {
public:
    //! Receives captured samples, in order, with when the first of them was heard: `heardUsAgo`
    //! microseconds before the call (negative for sound still to be heard, as the monitor of an
    //! output hands out what the output is about to play). A device may hand nothing for a
    //! while, and what it hands after such a stretch says when it was heard.
    using Sink = std::function<void(const char* pcm, qsizetype bytes, qint64 heardUsAgo)>;

    virtual ~FLAudioCapture() = default;
    //! Finds and opens the device; false when there is none.
    virtual bool open() = 0;
    //! After open() failed: whether it found no device at all (rather than one that would not
    //! open).
    virtual bool foundNoDevice() const { return false; }
    //! Starts capturing into `sink`; `failed` is called, on this thread, when the device stops
    //! with an error. False when capture cannot start.
    virtual bool start(Sink sink, std::function<void()> failed) = 0;
    //! Hands the sink everything captured up to now.
    virtual void pull() = 0;
    //! Whether the device is handing over what it hears now: false while it hands nothing (an
    //! idle source, or one the sound server is moving to another microphone), when there is
    //! nothing of the present to wait for.
    virtual bool isDelivering() = 0;
    //! Ends capture after a last pull; the sink hears nothing more.
    virtual void stop() = 0;
};
