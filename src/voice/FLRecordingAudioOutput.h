#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

//! Test loudspeaker: while it lives, every voice the player starts is kept here instead of
//! sounding, and the test plays the device's part (time passing, the sound running out).
class FLRecordingAudioOutput {
public:
    struct Playback {
        QByteArray wav;
        bool playing = false;
        bool stopped = false;
        double currentTime = 0;
        //! Ends it as if the sound ran out.
        std::function<void()> finish;
        //! With answersLater: the device's answer, whether the sound starts.
        std::function<void(bool sounding)> answer;
    };

    FLRecordingAudioOutput();
    ~FLRecordingAudioOutput();
    FLRecordingAudioOutput(const FLRecordingAudioOutput&) = delete;
    FLRecordingAudioOutput& operator=(const FLRecordingAudioOutput&) = delete;

    //! Every voice started, oldest first.
    std::vector<std::shared_ptr<Playback>> playbacks;
    //! False: there is no device and nothing can play.
    bool available = true;
    //! True: the device takes each sound later, once the test answers for it.
    bool answersLater = false;
};
