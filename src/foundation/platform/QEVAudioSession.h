#pragma once

#include <functional>
#include <memory>
#include <optional>

//! The process's audio route: voice plays through the loudspeaker (playback) or, held to the
//! ear, through the earpiece with the microphone open (play-and-record); a recording on the
//! loudspeaker setting takes the microphone alone (record). Also what the system allows of the
//! microphone. Used on the main thread.
class QEVAudioSession {
public:
    enum class Category { Playback, PlayAndRecord, Record };
    enum class RecordPermission { Undetermined, Denied, Granted };

    virtual ~QEVAudioSession() = default;
    virtual void setCategory(Category category) = 0;
    virtual Category category() const = 0;
    virtual void setActive(bool active) = 0;
    //! What the system has decided about the microphone; none when it cannot tell.
    virtual std::optional<RecordPermission> recordPermission() const = 0;
    //! Whether the system can ask the user for the microphone.
    virtual bool canRequestRecordPermission() const = 0;
    //! Asks the user; `answer` may come later, on any thread.
    virtual void requestRecordPermission(std::function<void(bool granted)> answer) = 0;
    //! Whether the machine has a microphone at all: where it has none, recording is denied for
    //! that reason and not by the user.
    virtual bool hasRecordInput() const { return true; }

    //! The desktop has a single output and asks nothing for the microphone: keeps the category
    //! and logs changes; recording is granted while `hasRecordInput` says there is a microphone
    //! (always, when it is left empty) and denied otherwise.
    static std::shared_ptr<QEVAudioSession> createDefault(std::function<bool()> hasRecordInput = {});
};
