#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FLAudioRecorderWorker;
class FLRecorderClock;
class QThread;

//! What is known of the microphone permission. Read by the chat screen; do not renumber.
enum RecordPermissionState : qint64 {
    RecordPermissionStateUnknown = 0, //!< nothing known, the system has not been asked
    RecordPermissionStateUndetermined = 1, //!< the system is asking the user
    RecordPermissionStateDenied = 2,
    RecordPermissionStateGranted = 3,
};

//! Why a recording gave no voice, or gave one at the limit. Read by the chat screen; do not
//! renumber.
enum RecordFailure : qint64 {
    RecordFailureStartOrEncodeFailed = 1,
    RecordFailureNotSuccessful = 2,
    RecordFailureNoRecording = 3,
    RecordFailureTooShort = 4,
    RecordFailureReachedMax = 5,
    //! The machine has no microphone (or its sound server did not answer), at the press or
    //! since.
    RecordFailureNoMicrophone = 6,
};

//! Hears of the recordings it started; every notice arrives on the main thread. A delegate that
//! goes away stops being the recorder's delegate.
class FLAudioRecorderDelegate {
public:
    virtual ~FLAudioRecorderDelegate();
    virtual void didStartRecord() { }
    //! A RecordFailure code.
    virtual void didRecordFailedWithError(qint64 code) { }
    //! The loudest level of the last 0.1 s, 0 to 1.
    virtual void didRecordingWithMeters(float level) { }
    virtual void didRecordingWithLength(qint64 seconds) { }
    //! The AMR file has been written; the length is 1 to 60 s.
    virtual void didRecordFinishedWithFilePath(const QString& path, qint64 length) { }
    virtual void didCancelRecord() { }
};

//! The one voice recorder: records one voice message at a time from the microphone and writes it
//! as an AMR file into the media folder. Calls return at once; the work runs in order on the
//! recorder's own thread ("FLRecorderThread"), which also runs its level (0.1 s), length (0.5 s)
//! and 60-s timers, and is the one that asks for the microphone, however long that takes.
class FLAudioRecorder : public QObject {
    Q_OBJECT
public:
    static FLAudioRecorder* shareRecorder();
    //! Seconds.
    static qint64 maxVoiceLength();
    static qint64 minVoiceLength();
    //! Test-only: a new recorder on `clock` (the system's when null), reading the permission
    //! anew; the old one is dropped without notices.
    static void resetForTesting(std::shared_ptr<FLRecorderClock> clock = {});
    ~FLAudioRecorder() override;

    //! Routes audio for recording (record-only on the loudspeaker setting, play-and-record
    //! otherwise) and starts a recording for the current delegate.
    void startRecord();
    //! Ends the recording; the delegate then hears code 4, or gets the file (after code 5 at the
    //! limit).
    void stopRecord();
    //! Drops the recording without a file; the delegate hears didCancelRecord even when nothing
    //! was recording.
    void cancelRecord();
    //! Cancels and forgets the delegate at once, so it hears nothing more.
    void clearDeleateAndCanceRecorder();
    //! Calls `block` with whether recording is allowed: at once when that is known, otherwise
    //! with the user's answer to the system's question (on the main thread, while the state still
    //! says Undetermined). Never called when the system can be neither read nor asked.
    void checkRecordAvailableBlock(std::function<void(bool)> block);
    //! A RecordPermissionState.
    qint64 recordPermission() const { return m_recordPermission; }
    //! Reads again what the system allows where it never asks the user (a desktop, whose answer
    //! follows its devices: a microphone plugged in after start-up counts).
    void refreshRecordPermission();

    bool isSpeakerMode() const { return m_isSpeakerMode; }
    void setIsSpeakerMode(bool speakerMode) { m_isSpeakerMode = speakerMode; }
    FLAudioRecorderDelegate* delegate() const { return m_delegate; }
    void setDelegate(FLAudioRecorderDelegate* delegate);
    bool enableMeters() const { return m_enableMeters; }
    void setEnableMeters(bool enable) { m_enableMeters = enable; }
    bool enableLength() const { return m_enableLength; }
    void setEnableLength(bool enable) { m_enableLength = enable; }

    QThread* recorderThread() const { return m_thread.get(); }
    //! Test-only: waits until the tasks queued so far have run.
    void waitForTasksForTesting();

private:
    friend class FLAudioRecorderWorker;
    friend class FLAudioRecorderDelegate;
    using Notice = std::function<void(FLAudioRecorderDelegate*)>;

    explicit FLAudioRecorder(std::shared_ptr<FLRecorderClock> clock);
    void checkRecordPermiss();
    //! Hands a notice of the recording started under `generation` to the delegate, if it is
    //! still the one that started it.
    void deliver(quint64 generation, const Notice& notice);
    static void forgetDelegate(FLAudioRecorderDelegate* delegate);

    std::unique_ptr<QThread> m_thread;
    //! Also read here: a press and a release are timed when they happen.
    std::shared_ptr<FLRecorderClock> m_clock;
    std::unique_ptr<FLAudioRecorderWorker> m_worker;
    FLAudioRecorderDelegate* m_delegate = nullptr;
    //! Raised whenever the delegate changes: notices of an earlier one are dropped.
    quint64 m_generation = 1;
    qint64 m_recordPermission = RecordPermissionStateUnknown;
    bool m_isSpeakerMode = false;
    bool m_enableMeters = true;
    bool m_enableLength = true;
};
