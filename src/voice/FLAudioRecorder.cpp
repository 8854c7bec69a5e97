#include "voice/FLAudioRecorder.h"

#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "voice/FLAudioCapture.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLCafRecorder.h"
#include "voice/FLRecorderClock.h"
#include "voice/FLSharedInstance.h"
#include "voice/FLVoiceFiles.h"
#include "voice/FLVoiceLength.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <atomic>

#include <cmath>

namespace {

constexpr qint64 kMaxVoiceLength = 60;
constexpr qint64 kMinVoiceLength = 1;
constexpr int kMetersIntervalMs = 100;
constexpr int kLengthIntervalMs = 500;
// After the release, how often a microphone that is still delivering is asked for the last sound
// of the hold, and for how long at most: a sound server hands it over within a few tens of
// milliseconds, and the file closes without a wait the user would notice.
constexpr int kDrainIntervalMs = 10;
constexpr int kReleaseWaitLimitMs = 200;

using Shared = FLSharedInstance<FLAudioRecorder>;

} // namespace

// Everything of a recording, on the recorder's thread. Notices go to the main thread without
// waiting, tagged with the delegate generation of the task that caused them.
class FLAudioRecorderWorker : public QObject {
public:
    struct StartTask {
        quint64 generation = 0;
        bool meters = true;
        bool length = true;
        //! When the finger went down, by the recorder's clock.
        qint64 pressMs = 0;
    };

    FLAudioRecorderWorker(FLAudioRecorder* owner, std::shared_ptr<FLRecorderClock> clock)
        : m_owner(owner), m_clock(std::move(clock))
    {
    }

    void doStartRecordTask(const StartTask& task)
    {
        // A new start replaces whatever recording is still held, without a word.
        releaseRecorder();
        invalitateTimers();
        m_generation = task.generation;
        ++m_serial;
        m_voiceLength = 0;
        m_cafFilePath = FLVoiceFiles::reserveFreeName(QDir::tempPath(),
                                                      m_clock->secondsSince1970(), "caf");
        std::unique_ptr<FLAudioCapture> capture = FLAudioDevices::createCapture();
        const FLAudioCapture* microphone = capture.get();
        m_recorder = std::make_unique<FLCafRecorder>(std::move(capture), m_cafFilePath, m_clock);
        m_pressMs = task.pressMs;
        // A release up to the press is an earlier recording's.
        m_recorder->setReleaseSoFar([this] {
            const qint64 released = m_releasedMs.load();
            return released > m_pressMs ? qMin(released, limitMs()) : qint64(-1);
        });
        const quint64 serial = m_serial;
        const bool started = !m_cafFilePath.isEmpty() && m_recorder->prepareToRecord()
            && m_recorder->record(m_pressMs, [this, serial] {
                   // The capture may be inside a call of ours: handle it on the next turn.
                   QMetaObject::invokeMethod(
                       this, [this, serial] { doEncodeErrorTask(serial); },
                       Qt::QueuedConnection);
               });
        if (!started) {
            const bool none = microphone && microphone->foundNoDevice();
            qCInfo(lcFalen) << "voice:"
                            << (none ? "no microphone" : "the microphone cannot record");
            releaseRecorder();
            report(m_generation,
                   none ? RecordFailureNoMicrophone : RecordFailureStartOrEncodeFailed);
            return;
        }
        const qint64 limit = limitMs();
        m_recordTimer = m_clock->startTimer(
            this, int(qMax<qint64>(1, limit - m_clock->elapsedMSecs())), false,
            [this, limit] { queueStopTask(limit); });
        if (task.meters)
            m_metersTimer = m_clock->startTimer(this, kMetersIntervalMs, true,
                                                [this] { doUpdateMetersTask(); });
        if (task.length)
            m_lengthTimer = m_clock->startTimer(this, kLengthIntervalMs, true,
                                                [this] { doUpdateLengthTask(); });
        notify(m_generation, [](FLAudioRecorderDelegate* d) { d->didStartRecord(); });
    }

    //! The recording is the sound heard between the press and `releaseMs` (the recorder's
    //! clock): the last of it is waited for only while the microphone is still handing sound
    //! over, and briefly; then the file is closed.
    void doStopRecordTask(qint64 releaseMs)
    {
        if (!m_recorder || m_drainTimer)
            return;
        invalitateTimers();
        const qint64 release = qBound(m_pressMs, releaseMs, limitMs());
        m_voiceLength = FLVoiceSeconds(double(release - m_pressMs) / 1000.0);
        if (m_voiceLength < kMinVoiceLength) {
            report(m_generation, RecordFailureTooShort);
            didFinishRecording(m_recorder->stop());
            return;
        }
        m_recorder->endAt(release);
        m_drainDeadline = m_clock->elapsedMSecs() + kReleaseWaitLimitMs;
        if (!drainStep())
            m_drainTimer = m_clock->startTimer(this, kDrainIntervalMs, true, [this] {
                if (drainStep()) {
                    m_clock->stopTimer(m_drainTimer);
                    m_drainTimer = 0;
                }
            });
    }

    //! On the main thread, at the release, before its task is queued.
    void noteRelease(qint64 releaseMs) { m_releasedMs = releaseMs; }

    void doCancelRecordTask(quint64 generation)
    {
        // No finish follows a cancel: the recording is dropped with its file.
        releaseRecorder();
        invalitateTimers();
        notify(generation, [](FLAudioRecorderDelegate* d) { d->didCancelRecord(); });
    }

    //! `amr` is the recording's voice, encoded while it was recorded into the file at `cafPath`.
    void doStartEncodeTask(const QString& cafPath, const QByteArray& amr, qint64 voiceLength,
                           quint64 generation)
    {
        if (cafPath.isEmpty() || !QFile::exists(cafPath)) {
            report(generation, RecordFailureNoRecording);
            return;
        }
        QFile::remove(cafPath);
        // A voice without a single frame is no voice: never hand the delegate an empty file.
        const QString path = amr.size() > FLAudioConvert::kAmrMagicSize
            ? FLVoiceFiles::writeNewFile(amr, m_clock->secondsSince1970(), "amr")
            : QString();
        if (path.isEmpty()) {
            qCInfo(lcFalen) << "voice: the recording could not be encoded or written";
            report(generation, RecordFailureStartOrEncodeFailed);
            return;
        }
        const qint64 length = qMax(kMinVoiceLength, qMin(voiceLength, kMaxVoiceLength));
        notify(generation, [path, length](FLAudioRecorderDelegate* d) {
            d->didRecordFinishedWithFilePath(path, length);
        });
    }

    void doUpdateMetersTask()
    {
        if (!m_recorder || !m_recorder->isRecording())
            return;
        const float peak = m_recorder->takePeakPower();
        m_lowPassResults = float(std::pow(10.0, 0.05 * double(peak)));
        const float level = m_lowPassResults;
        notify(m_generation, [level](FLAudioRecorderDelegate* d) { d->didRecordingWithMeters(level); });
    }

    void doUpdateLengthTask()
    {
        if (!m_recorder || !m_recorder->isRecording())
            return;
        // The length follows the finger, whatever the microphone hands over meanwhile.
        m_voiceLength = FLVoiceSeconds(double(m_clock->elapsedMSecs() - m_pressMs) / 1000.0);
        const qint64 length = m_voiceLength;
        notify(m_generation,
               [length](FLAudioRecorderDelegate* d) { d->didRecordingWithLength(length); });
    }

    void invalitateTimers()
    {
        for (int* timer : {&m_recordTimer, &m_metersTimer, &m_lengthTimer, &m_drainTimer}) {
            if (*timer)
                m_clock->stopTimer(*timer);
            *timer = 0;
        }
    }

    //! Before the thread ends: nothing left running, no file left behind.
    void shutdown()
    {
        releaseRecorder();
        invalitateTimers();
    }

private:
    //! The recorder's clock where the longest voice ends.
    qint64 limitMs() const { return m_pressMs + kMaxVoiceLength * 1000; }

    //! Takes what the microphone delivered since the release; once the hold is written, the
    //! microphone has nothing more for it, or the wait is over, ends the recording and says so.
    //! True when it has ended.
    bool drainStep()
    {
        if (!m_recorder)
            return true;
        if (!m_recorder->drain() && m_clock->elapsedMSecs() < m_drainDeadline)
            return false;
        didFinishRecording(m_recorder->stop());
        return true;
    }

    void queueStopTask(qint64 releaseMs)
    {
        QMetaObject::invokeMethod(
            this, [this, releaseMs] { doStopRecordTask(releaseMs); }, Qt::QueuedConnection);
    }

    void doEncodeErrorTask(quint64 serial)
    {
        if (serial != m_serial || !m_recorder)
            return;
        qCInfo(lcFalen) << "voice: the microphone failed while recording";
        invalitateTimers();
        releaseRecorder();
        // It may have gone with the sound server.
        const std::unique_ptr<FLAudioCapture> probe = FLAudioDevices::createCapture();
        const bool gone = probe && !probe->open() && probe->foundNoDevice();
        report(m_generation, gone ? RecordFailureNoMicrophone : RecordFailureStartOrEncodeFailed);
    }

    // What the platform recorder's finish notice did; the recorder is released in every case.
    void didFinishRecording(bool successful)
    {
        const QString cafPath = m_cafFilePath;
        const QByteArray amr = m_recorder->amrData();
        m_recorder.reset();
        m_cafFilePath.clear();
        if (successful && m_voiceLength < kMinVoiceLength) {
            QFile::remove(cafPath);
            return;
        }
        if (!successful) {
            QFile::remove(cafPath);
            report(m_generation, RecordFailureNotSuccessful);
            return;
        }
        if (m_voiceLength >= kMaxVoiceLength)
            report(m_generation, RecordFailureReachedMax);
        // The task keeps its own file, length and delegate: a recording started before it runs
        // changes none of them.
        const qint64 length = m_voiceLength;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, cafPath, amr, length, generation] {
                doStartEncodeTask(cafPath, amr, length, generation);
            },
            Qt::QueuedConnection);
    }

    void releaseRecorder()
    {
        if (!m_recorder)
            return;
        m_recorder.reset();
        QFile::remove(m_cafFilePath);
        m_cafFilePath.clear();
    }

    void report(quint64 generation, qint64 code)
    {
        notify(generation, [code](FLAudioRecorderDelegate* d) { d->didRecordFailedWithError(code); });
    }

    void notify(quint64 generation, FLAudioRecorder::Notice notice)
    {
        FLAudioRecorder* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, generation, notice = std::move(notice)] { owner->deliver(generation, notice); },
            Qt::QueuedConnection);
    }

    FLAudioRecorder* m_owner;
    std::shared_ptr<FLRecorderClock> m_clock;
    std::unique_ptr<FLCafRecorder> m_recorder;
    QString m_cafFilePath;
    quint64 m_generation = 0;
    //! Tells a late device error of an earlier recording from one of the current.
    quint64 m_serial = 0;
    qint64 m_voiceLength = 0;
    //! The recorder's clock at the press, and when a release stops waiting for its last sound.
    qint64 m_pressMs = 0;
    qint64 m_drainDeadline = 0;
    //! The latest release, by the recorder's clock, from the moment the finger lifted: what a
    //! pull queued before its task hands over is cut there already.
    std::atomic<qint64> m_releasedMs = -1;
    float m_lowPassResults = 0;
    int m_recordTimer = 0;
    int m_metersTimer = 0;
    int m_lengthTimer = 0;
    //! Runs from the release until the recording has all its samples.
    int m_drainTimer = 0;
};

FLAudioRecorderDelegate::~FLAudioRecorderDelegate()
{
    FLAudioRecorder::forgetDelegate(this);
}

FLAudioRecorder::FLAudioRecorder(std::shared_ptr<FLRecorderClock> clock)
    : m_thread(std::make_unique<QThread>())
{
    if (!clock)
        clock = FLRecorderClock::systemClock();
    m_clock = clock;
    m_worker = std::make_unique<FLAudioRecorderWorker>(this, std::move(clock));
    m_thread->setObjectName(QStringLiteral("FLRecorderThread"));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    checkRecordPermiss();
}

FLAudioRecorder::~FLAudioRecorder()
{
    FLAudioRecorderWorker* worker = m_worker.get();
    QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); },
                              Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // A task queued behind the shutdown may have started a recording before the loop ended.
    worker->shutdown();
}

FLAudioRecorder* FLAudioRecorder::shareRecorder()
{
    return Shared::get([] { return new FLAudioRecorder(nullptr); });
}

qint64 FLAudioRecorder::maxVoiceLength()
{
    return kMaxVoiceLength;
}

qint64 FLAudioRecorder::minVoiceLength()
{
    return kMinVoiceLength;
}

void FLAudioRecorder::resetForTesting(std::shared_ptr<FLRecorderClock> clock)
{
    Shared::release();
    Shared::replace(new FLAudioRecorder(std::move(clock)));
}

void FLAudioRecorder::checkRecordPermiss()
{
    const std::shared_ptr<QEVAudioSession> session = QEVPlatform::audioSession();
    if (const auto permission = session->recordPermission()) {
        switch (*permission) {
        case QEVAudioSession::RecordPermission::Undetermined:
            m_recordPermission = RecordPermissionStateUndetermined;
            break;
        case QEVAudioSession::RecordPermission::Denied:
            m_recordPermission = RecordPermissionStateDenied;
            break;
        case QEVAudioSession::RecordPermission::Granted:
            m_recordPermission = RecordPermissionStateGranted;
            break;
        }
        return;
    }
    m_recordPermission = session->canRequestRecordPermission() ? RecordPermissionStateUnknown
                                                                : RecordPermissionStateGranted;
}

void FLAudioRecorder::refreshRecordPermission()
{
    if (!QEVPlatform::audioSession()->canRequestRecordPermission())
        checkRecordPermiss();
}

void FLAudioRecorder::startRecord()
{
    // The route is set here, on the thread that owns the setting and the audio session.
    const std::shared_ptr<QEVAudioSession> session = QEVPlatform::audioSession();
    session->setCategory(m_isSpeakerMode ? QEVAudioSession::Category::Record
                                         : QEVAudioSession::Category::PlayAndRecord);
    session->setActive(true);
    FLAudioRecorderWorker* worker = m_worker.get();
    const FLAudioRecorderWorker::StartTask task{m_generation, m_enableMeters, m_enableLength,
                                                m_clock->elapsedMSecs()};
    QMetaObject::invokeMethod(worker, [worker, task] { worker->doStartRecordTask(task); },
                              Qt::QueuedConnection);
}

void FLAudioRecorder::stopRecord()
{
    // The release is now, whenever the recorder's thread comes to it.
    FLAudioRecorderWorker* worker = m_worker.get();
    const qint64 releaseMs = m_clock->elapsedMSecs();
    worker->noteRelease(releaseMs);
    QMetaObject::invokeMethod(
        worker, [worker, releaseMs] { worker->doStopRecordTask(releaseMs); },
        Qt::QueuedConnection);
}

void FLAudioRecorder::cancelRecord()
{
    FLAudioRecorderWorker* worker = m_worker.get();
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        worker, [worker, generation] { worker->doCancelRecordTask(generation); },
        Qt::QueuedConnection);
}

void FLAudioRecorder::clearDeleateAndCanceRecorder()
{
    cancelRecord();
    setDelegate(nullptr);
}

void FLAudioRecorder::checkRecordAvailableBlock(std::function<void(bool)> block)
{
    if (!block)
        return;
    if (m_recordPermission == RecordPermissionStateGranted) {
        block(true);
        return;
    }
    if (m_recordPermission == RecordPermissionStateDenied) {
        block(false);
        return;
    }
    const std::shared_ptr<QEVAudioSession> session = QEVPlatform::audioSession();
    if (!session->canRequestRecordPermission())
        return;
    QPointer<FLAudioRecorder> self = this;
    session->requestRecordPermission([self, block](bool granted) {
        // The answer may come on any thread; the caller and the state live on the main one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, block, granted] {
                block(granted);
                if (self)
                    self->m_recordPermission = granted ? RecordPermissionStateGranted
                                                       : RecordPermissionStateDenied;
            },
            Qt::QueuedConnection);
    });
    if (m_recordPermission == RecordPermissionStateUnknown)
        m_recordPermission = RecordPermissionStateUndetermined;
}

void FLAudioRecorder::setDelegate(FLAudioRecorderDelegate* delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    ++m_generation;
}

void FLAudioRecorder::waitForTasksForTesting()
{
    QMetaObject::invokeMethod(m_worker.get(), [] {}, Qt::BlockingQueuedConnection);
}

void FLAudioRecorder::deliver(quint64 generation, const Notice& notice)
{
    if (m_delegate && generation == m_generation)
        notice(m_delegate);
}

void FLAudioRecorder::forgetDelegate(FLAudioRecorderDelegate* delegate)
{
    FLAudioRecorder* recorder = Shared::existing();
    if (recorder && recorder->m_delegate == delegate)
        recorder->setDelegate(nullptr);
}
