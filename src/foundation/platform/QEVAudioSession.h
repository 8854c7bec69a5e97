#pragma once

#include <memory>

//! The process's audio route: voice plays through the loudspeaker (playback) or, held to the
//! ear, through the earpiece with the microphone open (play-and-record).
class QEVAudioSession {
public:
    enum class Category { Playback, PlayAndRecord };

    virtual ~QEVAudioSession() = default;
    virtual void setCategory(Category category) = 0;
    virtual Category category() const = 0;

    //! The desktop has a single output: keeps the category and logs changes.
    static std::shared_ptr<QEVAudioSession> createDefault();
};
