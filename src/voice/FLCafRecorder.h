#pragma once

#include "voice/FLCafWriter.h"

#include <QString>

#include <functional>
#include <memory>

class FLAudioCapture;

//! One recording from the microphone into a CAF file, with what the recorder asks of it while it
//! runs: the length recorded and the loudest sample since the last look. Lives on the recorder's
//! thread.
class FLCafRecorder {
public:
    //! Silence, in the decibels the meters report.
    static constexpr float kSilenceDecibels = -160.0f;

    FLCafRecorder(std::unique_ptr<FLAudioCapture> capture, const QString& path);
    ~FLCafRecorder();
    FLCafRecorder(const FLCafRecorder&) = delete;
    FLCafRecorder& operator=(const FLCafRecorder&) = delete;

    //! Opens the microphone and creates the file.
    bool prepareToRecord();
    //! Starts capturing; `encodeError` is called (on this thread, at most once) when the device
    //! fails or a write does.
    bool record(std::function<void()> encodeError);
    //! Ends the recording; true when the file holds every captured sample.
    bool stop();
    bool isRecording() const { return m_recording; }
    //! Seconds of audio written so far.
    double currentTime();
    //! The peak level of the samples since the last call, in dBFS.
    float takePeakPower();
    QString path() const { return m_path; }

private:
    void receive(const char* pcm, qsizetype bytes);
    void fail();

    std::unique_ptr<FLAudioCapture> m_capture;
    FLCafWriter m_writer;
    QString m_path;
    std::function<void()> m_encodeError;
    bool m_recording = false;
    bool m_failed = false;
    int m_peak = 0;
};
