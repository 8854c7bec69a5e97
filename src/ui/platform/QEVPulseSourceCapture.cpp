/*
 * Records from a PulseAudio source and hands the samples to a sink on the recorder's thread. The
 * server's thread only reports that data waits or that the stream ended; each report is queued to
 * a QObject on the recorder's thread, where pull() copies the samples out under the server's lock.
 * open() must find a device before start() can succeed, and stop() makes a last pull before it
 * ends the stream.
 */
#include "ui/platform/QEVPulseSourceCapture.h"

#include "foundation/QEVLog.h"
#include "ui/platform/QEVPulseAudio.h"
#include "voice/FLAudioConvert.h"

#include <QObject>

#include <pulse/stream.h>

#include <atomic>

struct QEVPulseSourceCapture::Private {
    QEVPulseSourceCapture* owner = nullptr;
    QByteArray device;
    pa_stream* stream = nullptr;
    //! Lives on the recorder's thread: the server's notices are handed to it there.
    std::unique_ptr<QObject> receiver;
    // True while a pull is queued, so a burst of read notices costs one call. It is cleared just
    // before pull() runs, so data arriving meanwhile queues another.
    std::atomic<bool> pullQueued = false;
    Sink sink;
    std::function<void()> failed;

    // On the server's thread, its lock held.
    static void onState(pa_stream* stream, void* data)
    {
        auto* d = static_cast<Private*>(data);
        // start() may be blocked in waitUntilReady(), so every state change wakes it to look
        // again.
        QEVPulseAudio::shared().wake();
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // The queued call carries a bare `d`: release() destroys the receiver, and Qt discards
        // calls still queued for it. A start that fails therefore reports through its return
        // value, not through `failed` as well.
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

    //! Ends the stream; no notice of it runs afterwards.
    void release()
    {
        // The stream goes first, since its callbacks read `receiver` on the server's thread.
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
    return !d->device.isEmpty();
}

bool QEVPulseSourceCapture::start(Sink sink, std::function<void()> failed)
{
    if (d->device.isEmpty() || d->stream)
        return false;
    d->sink = std::move(sink);
    d->failed = std::move(failed);
    // Made before the callbacks are set, as they queue their calls to it; it belongs to the thread
    // that calls start().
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
            // Bytes of one piece: 16-bit samples at 8 kHz make 16 bytes a millisecond, so 20 ms
            // would be 320. The fields left at -1 take the server's default.
            attributes.fragsize = quint32(kPieceMs * 2 * FLAudioConvert::kSampleRate / 1000);
            ready = pa_stream_connect_record(d->stream, d->device.constData(), &attributes,
                                             PA_STREAM_ADJUST_LATENCY)
                        == 0
                    && audio.waitUntilReady(d->stream);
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
    {
        QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
        while (pa_stream_get_state(d->stream) == PA_STREAM_READY
               && pa_stream_readable_size(d->stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            // A peek of zero bytes means nothing is buffered, and then there is nothing to drop.
            if (pa_stream_peek(d->stream, &data, &bytes) < 0 || bytes == 0)
                break;
            // A hole in what the server kept is silence.
            if (data)
                samples.append(static_cast<const char*>(data), qsizetype(bytes));
            else
                samples.append(QByteArray(qsizetype(bytes), '\0'));
            pa_stream_drop(d->stream);
        }
    }
    // Called with the lock released, so a slow sink does not hold up the server's thread.
    if (!samples.isEmpty())
        d->sink(samples.constData(), samples.size());
}

void QEVPulseSourceCapture::stop()
{
    pull();
    d->sink = nullptr;
    d->failed = nullptr;
    d->release();
}
