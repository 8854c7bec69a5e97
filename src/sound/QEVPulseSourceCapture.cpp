
#include "foundation/QEVLog.h"
#include "sound/QEVPulseAudio.h"
#include "sound/QEVPulseSourceCapture.h"
#include "voice/FLAudioConvert.h"

#include <QObject>

#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <atomic>

namespace {

// How often the server is asked where the microphone's timeline stands, while recording.
constexpr pa_usec_t kTimingEveryUs = 100 * PA_USEC_PER_MSEC;
// A microphone that handed nothing over for this long is not delivering.
constexpr pa_usec_t kStalledAfterUs = 100 * PA_USEC_PER_MSEC;

qint64 usecOf(qint64 bytes)
{
    return bytes * qint64(PA_USEC_PER_SEC) / (2 * FLAudioConvert::kSampleRate);
}

//! How long before `now` the sample at byte `first` of the stream was heard, for `bytes` just
//! read from there. The server's timing says which position of the stream the microphone heard
//! at a given moment; a position before it was heard that much earlier. Sound newer than the
//! timing may follow a pause the timing knows nothing of: it is never placed earlier than its
//! arrival says, the last of it heard a device's latency ago.
qint64 heardUsAgo(pa_stream* stream, const timeval& now, qint64 first, qint64 bytes)
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const qint64 length = usecOf(bytes);
    if (!timing || timing->read_index_corrupt || timing->write_index_corrupt)
        return length;
    const bool running = !pa_stream_is_suspended(stream) && !pa_stream_is_corked(stream);
    const qint64 latency =
        running ? qint64(timing->source_usec) + qint64(timing->transport_usec) : 0;
    // The position heard when the timing was taken; a monitor's output plays it later.
    qint64 heard = usecOf(timing->write_index) + latency;
    if (running)
        heard -= qint64(timing->sink_usec);
    const qint64 byTimeline = (pa_timeval_cmp(&now, &timing->timestamp) >= 0
                                   ? qint64(pa_timeval_diff(&now, &timing->timestamp))
                                   : -qint64(pa_timeval_diff(&now, &timing->timestamp)))
        + heard - usecOf(first);
    const qint64 byArrival = length + latency;
    return usecOf(first) + length <= heard ? byTimeline : std::min(byTimeline, byArrival);
}

} // namespace

struct QEVPulseSourceCapture::Private {
    QEVPulseSourceCapture* owner = nullptr;
    QByteArray device;
    //! open() asked the server and it named no microphone (or did not answer).
    bool foundNone = false;
    pa_stream* stream = nullptr;
    //! Lives on the recorder's thread: the server's notices are handed to it there.
    std::unique_ptr<QObject> receiver;
    std::atomic<bool> pullQueued = false;
    //! When samples last came and when the stream's timing was last asked for (the server's
    //! steady clock).
    pa_usec_t lastArrival = 0;
    pa_usec_t lastTimingRequest = 0;
    Sink sink;
    std::function<void()> failed;

    // On the server's thread, its lock held.
    static void onState(pa_stream* stream, void* data)
    {
        auto* d = static_cast<Private*>(data);
        QEVPulseAudio::shared().wake();
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (d->receiver && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
            QMetaObject::invokeMethod(
                d->receiver.get(),
                [d] {
                    qCInfo(lcFalen) << "voice: the microphone stopped";
                    if (d->failed)
                        d->failed();
                },
                Qt::QueuedConnection);
        }
    }
    static void onReadable(pa_stream*, size_t, void* data)
    {
        auto* d = static_cast<Private*>(data);
        if (d->receiver && !d->pullQueued.exchange(true)) {
            QMetaObject::invokeMethod(
                d->receiver.get(),
                [d] {
                    d->pullQueued = false;
                    d->owner->pull();
                },
                Qt::QueuedConnection);
        }
    }

    //! With the lock held: asks the server where the stream's timeline stands.
    void requestTiming(pa_usec_t now)
    {
        lastTimingRequest = now;
        if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
            pa_operation_unref(operation);
    }

    //! Ends the stream; no notice of it runs afterwards.
    void release()
    {
        QEVPulseAudio::shared().release(stream);
        // Notices already handed over go with it.
        receiver.reset();
    }
};

QEVPulseSourceCapture::QEVPulseSourceCapture()
    : d(std::make_unique<Private>())
{
    d->owner = this;
}

QEVPulseSourceCapture::~QEVPulseSourceCapture()
{
    d->release();
}

bool QEVPulseSourceCapture::hasInputDevice()
{
    return !QEVPulseAudio::shared().microphone().isEmpty();
}

bool QEVPulseSourceCapture::open()
{
    d->device = QEVPulseAudio::shared().microphone();
    d->foundNone = d->device.isEmpty();
    return !d->foundNone;
}

bool QEVPulseSourceCapture::foundNoDevice() const
{
    return d->foundNone;
}

bool QEVPulseSourceCapture::start(Sink sink, std::function<void()> failed)
{
    if (d->device.isEmpty() || d->stream)
        return false;
    d->sink = std::move(sink);
    d->failed = std::move(failed);
    d->receiver = std::make_unique<QObject>();
    QEVPulseAudio& audio = QEVPulseAudio::shared();
    bool ready = false;
    {
        QEVPulseAudio::Lock lock(audio);
        d->stream = audio.newVoiceStream();
        if (d->stream) {
            pa_stream_set_state_callback(d->stream, &Private::onState, d.get());
            pa_stream_set_read_callback(d->stream, &Private::onReadable, d.get());
            // Small pieces: the samples reach the file while the finger is still down.
            pa_buffer_attr attributes;
            attributes.maxlength = quint32(-1);
            attributes.tlength = quint32(-1);
            attributes.prebuf = quint32(-1);
            attributes.minreq = quint32(-1);
            attributes.fragsize = quint32(kPieceMs * 2 * FLAudioConvert::kSampleRate / 1000);
            ready = pa_stream_connect_record(d->stream, d->device.constData(), &attributes,
                                             PA_STREAM_ADJUST_LATENCY)
                        == 0
                    && audio.waitUntilReady(d->stream);
            if (ready) {
                d->lastArrival = pa_rtclock_now();
                d->requestTiming(d->lastArrival);
            }
        }
    }
    if (!ready) {
        qCInfo(lcFalen) << "voice: the microphone did not start";
        d->release();
        d->sink = nullptr;
        d->failed = nullptr;
    }
    return ready;
}

void QEVPulseSourceCapture::pull()
{
    if (!d->stream || !d->sink)
        return;
    QByteArray samples;
    qint64 heardAgo = 0;
    {
        QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
        if (pa_stream_get_state(d->stream) != PA_STREAM_READY)
            return;
        const pa_timing_info* timing = pa_stream_get_timing_info(d->stream);
        const qint64 first = timing ? timing->read_index : 0;
        while (pa_stream_readable_size(d->stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(d->stream, &data, &bytes) < 0 || bytes == 0)
                break;
            // A hole in what the server kept is silence.
            if (data)
                samples.append(static_cast<const char*>(data), qsizetype(bytes));
            else
                samples.append(QByteArray(qsizetype(bytes), '\0'));
            pa_stream_drop(d->stream);
        }
        const pa_usec_t now = pa_rtclock_now();
        if (!samples.isEmpty()) {
            timeval wallNow;
            pa_gettimeofday(&wallNow);
            heardAgo = heardUsAgo(d->stream, wallNow, first, samples.size());
            d->lastArrival = now;
        }
        if (now - d->lastTimingRequest >= kTimingEveryUs)
            d->requestTiming(now);
    }
    if (!samples.isEmpty())
        d->sink(samples.constData(), samples.size(), heardAgo);
}

bool QEVPulseSourceCapture::isDelivering()
{
    pull();
    if (!d->stream)
        return false;
    QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
    return pa_stream_get_state(d->stream) == PA_STREAM_READY
           && pa_rtclock_now() - d->lastArrival < kStalledAfterUs;
}

void QEVPulseSourceCapture::stop()
{
    pull();
    d->sink = nullptr;
    d->failed = nullptr;
    d->release();
}
