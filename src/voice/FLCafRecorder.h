#pragma once

#include "voice/FLAudioConvert.h"
#include "voice/FLCafWriter.h"

#include <QString>

#include <functional>
#include <memory>

class FLAudioCapture;

//! One recording from the microphone into a CAF file, with what the recorder asks of it while it
//! runs: the length recorded and the loudest sample since the last look. The voice file's AMR is
//! encoded from the samples as they are written, the same as converting the finished file would
//! give, so it is ready when the recording ends. Lives on the recorder's thread.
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
    //! The recording ends after its first `pcmBytes` of samples; later ones are not written.
    void endAt(qint64 pcmBytes);
    //! Takes what the microphone has delivered; true once every sample up to the end is written.
    bool drain();
    //! Ends the recording; true when the file holds every captured sample.
    bool stop();
    bool isRecording() const { return m_recording; }
    //! Seconds of audio written so far.
    double currentTime();
    //! The peak level of the samples since the last call, in dBFS.
    float takePeakPower();
    QString path() const { return m_path; }
    //! The AMR storage file of the samples written so far.
    const QByteArray& amrData() const { return m_amr.amr(); }

private:
    void receive(const char* pcm, qsizetype bytes);
    void fail();

    std::unique_ptr<FLAudioCapture> m_capture;
    FLCafWriter m_writer;
    FLAmrStreamEncoder m_amr;
    QString m_path;
    std::function<void()> m_encodeError;
    bool m_recording = false;
    bool m_failed = false;
    //! Samples past this many bytes are dropped (-1: none yet).
    qint64 m_end = -1;
    int m_peak = 0;
};
