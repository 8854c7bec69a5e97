#pragma once

#include "voice/FLAudioConvert.h"
#include "voice/FLCafWriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class FLAudioCapture;
class FLRecorderClock;

//! One recording from the microphone into a CAF file: the sound heard between the press and the
//! release, by the recorder's clock. Each piece the microphone hands over is put where it was
//! heard on that timeline, so a stretch it did not hand over is silence, sound heard before the
//! press or after the release is left out, and the file is as long as the hold whenever the
//! device delivers. A piece that seems to follow such a stretch waits for the next one, which
//! says it was heard earlier when only its coming was late. The voice file's AMR is encoded
//! from the samples as they are written, the same as converting the finished file would give,
//! so it is ready when the recording ends. Lives on the recorder's thread.
class FLCafRecorder {
public:
    //! Silence, in the decibels the meters report.
    static constexpr float kSilenceDecibels = -160.0f;
    //! How far a piece may seem to be heard from where the one before it ended and still follow
    //! on from it: the times a device gives its pieces waver by a few milliseconds, and that
    //! must neither open gaps nor drop samples.
    static constexpr int kToleranceMs = 30;

    FLCafRecorder(std::unique_ptr<FLAudioCapture> capture, const QString& path,
                  std::shared_ptr<FLRecorderClock> clock);
    ~FLCafRecorder();
    FLCafRecorder(const FLCafRecorder&) = delete;
    FLCafRecorder& operator=(const FLCafRecorder&) = delete;

    //! Opens the microphone and creates the file.
    bool prepareToRecord();
    //! Starts capturing the sound heard from `pressMs` (the recorder's clock) on; `encodeError`
    //! is called (on this thread, at most once) when the device fails or a write does.
    bool record(qint64 pressMs, std::function<void()> encodeError);
    //! The recording ends at `releaseMs`: sound heard later is not kept.
    void endAt(qint64 releaseMs);
    //! Tells, on any piece, the release if the finger has lifted already (-1 if not), so that
    //! what comes before endAt() is cut there too.
    void setReleaseSoFar(std::function<qint64()> releaseSoFar)
    {
        m_releaseSoFar = std::move(releaseSoFar);
    }
    //! Takes what the microphone has delivered; true once the sound up to the end is written, or
    //! the microphone is handing over nothing that could still fill it.
    bool drain();
    //! Ends the recording, silence up to the end where the microphone gave nothing; true when
    //! the file holds it all.
    bool stop();
    bool isRecording() const { return m_recording; }
    //! The peak level of the samples since the last call, in dBFS.
    float takePeakPower();
    QString path() const { return m_path; }
    //! The AMR storage file of the samples written so far.
    const QByteArray& amrData() const { return m_amr.amr(); }

private:
    void receive(const char* pcm, qsizetype bytes, qint64 heardUsAgo);
    //! Writes `count` samples heard `at` samples from the press where they belong.
    void place(const char* pcm, qint64 count, qint64 at);
    //! Places the piece held back after a gap, if any, at `at`.
    void placeHeldPiece(qint64 at);
    //! Samples written so far: the recording's position, from the press.
    qint64 written() const { return m_writer.pcmBytes() / 2; }
    bool write(const char* pcm, qint64 samples);
    bool writeSilence(qint64 samples);
    void fail();

    std::unique_ptr<FLAudioCapture> m_capture;
    std::shared_ptr<FLRecorderClock> m_clock;
    FLCafWriter m_writer;
    FLAmrStreamEncoder m_amr;
    QString m_path;
    std::function<void()> m_encodeError;
    std::function<qint64()> m_releaseSoFar;
    bool m_recording = false;
    bool m_failed = false;
    qint64 m_pressMs = 0;
    //! The release, in samples from the press (-1: not yet).
    qint64 m_end = -1;
    int m_peak = 0;
    //! A piece that seemed to be heard after a stretch of nothing, and where: it waits for the
    //! piece after it, which may say it was heard earlier.
    QByteArray m_afterGap;
    qint64 m_afterGapAt = 0;
};
