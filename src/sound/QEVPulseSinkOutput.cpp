
#include "foundation/QEVLog.h"
#include "sound/QEVPulseAudio.h"
#include "sound/QEVPulseSinkOutput.h"
#include "voice/FLAudioConvert.h"

#include <QObject>
#include <QTimer>

#include <pulse/stream.h>

#include <utility>

struct QEVPulseSinkOutput::Private {
    QEVPulseSinkOutput* owner = nullptr;
    pa_stream* stream = nullptr;
    //! Lives on the main thread: the server's notices are handed to it there.
    std::unique_ptr<QObject> receiver;
    QByteArray pcm;
    // Read and written on the server's thread, its lock held.
    qsizetype written = 0;
    bool started = false;
    bool draining = false;
    bool ended = false;
    //! The server's drain of the stream while it runs: its answer calls back into this.
    pa_operation* drain = nullptr;

    //! With the lock held: tells the owner, on the main thread, that the sound runs out or
    //! cannot start; once.
    void end()
    {
        if (ended || !receiver)
            return;
        ended = true;
        const bool sounded = started;
        QMetaObject::invokeMethod(
            receiver.get(),
            [this, sounded] {
                if (sounded) {
                    owner->notifyFinished();
                    return;
                }
                qCInfo(lcFalen) << "voice: the loudspeaker did not start";
                owner->notifyStarted(false);
            },
            Qt::QueuedConnection);
    }

    // On the server's thread, its lock held.
    static void onState(pa_stream* stream, void* data)
    {
        auto* d = static_cast<Private*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY && !d->started && !d->ended && d->receiver) {
            d->started = true;
            QMetaObject::invokeMethod(
                d->receiver.get(), [d] { d->owner->notifyStarted(true); },
                Qt::QueuedConnection);
        }
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            d->end();
    }
    static void onWritable(pa_stream* stream, size_t bytes, void* data)
    {
        auto* d = static_cast<Private*>(data);
        const qsizetype piece = qMin(qsizetype(bytes), d->pcm.size() - d->written);
        if (piece > 0) {
            pa_stream_write(stream, d->pcm.constData() + d->written, size_t(piece), nullptr, 0,
                            PA_SEEK_RELATIVE);
            d->written += piece;
        }
        // All given: the end of playback is when the server has sounded the last of it.
        if (d->written == d->pcm.size() && !d->draining) {
            d->draining = true;
            d->drain = pa_stream_drain(stream, &Private::onDrained, d);
        }
    }
    static void onDrained(pa_stream*, int, void* data)
    {
        auto* d = static_cast<Private*>(data);
        // Answered: the server is done with it.
        if (pa_operation* drain = std::exchange(d->drain, nullptr))
            pa_operation_unref(drain);
        d->end();
    }

    //! On the main thread, the connection up: asks the server for the stream, without waiting
    //! for its answer, which must come within the server's reply time.
    void open()
    {
        QEVPulseAudio& audio = QEVPulseAudio::shared();
        QEVPulseAudio::Lock lock(audio);
        stream = audio.newVoiceStream();
        if (stream) {
            pa_stream_set_state_callback(stream, &Private::onState, this);
            pa_stream_set_write_callback(stream, &Private::onWritable, this);
            // A short lead: the voice sounds at once, and what is heard is known to the tick.
            pa_buffer_attr attributes;
            attributes.maxlength = quint32(-1);
            attributes.tlength = quint32(kAheadMs * 2 * FLAudioConvert::kSampleRate / 1000);
            attributes.prebuf = quint32(-1);
            attributes.minreq = quint32(-1);
            attributes.fragsize = quint32(-1);
            const auto flags =
                pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                  | PA_STREAM_AUTO_TIMING_UPDATE);
            if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr)
                == 0) {
                QTimer::singleShot(QEVPulseAudio::kReplyTimeoutMs, receiver.get(), [this] {
                    QEVPulseAudio::Lock late(QEVPulseAudio::shared());
                    if (!started)
                        end();
                });
                return;
            }
        }
        end();
    }

    //! Ends the stream; no notice of it runs afterwards.
    void release()
    {
        // A stream let go mid-drain is answered for until the server has ended it, which may be
        // after this is gone.
        QEVPulseAudio::shared().release(stream, drain);
        receiver.reset();
        pcm.clear();
        written = 0;
        started = false;
        draining = false;
        ended = false;
    }
};

QEVPulseSinkOutput::QEVPulseSinkOutput()
    : d(std::make_unique<Private>())
{
    d->owner = this;
}

QEVPulseSinkOutput::~QEVPulseSinkOutput()
{
    d->release();
}

bool QEVPulseSinkOutput::play(const QByteArray& wav)
{
    stop();
    const QByteArray pcm = FLAudioConvert::pcmOfWavImage(wav);
    if (pcm.isEmpty())
        return false;
    d->pcm = pcm;
    d->receiver = std::make_unique<QObject>();
    QEVPulseAudio& audio = QEVPulseAudio::shared();
    if (audio.isReady()) {
        d->open();
        return true;
    }
    Private* p = d.get();
    audio.connectAside(d->receiver.get(), [p](bool up) {
        if (up) {
            p->open();
            return;
        }
        QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
        p->end();
    });
    return true;
}

void QEVPulseSinkOutput::stop()
{
    d->release();
}

bool QEVPulseSinkOutput::isPlaying() const
{
    if (!d->stream)
        return false;
    QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
    return d->started && !d->ended && pa_stream_get_state(d->stream) == PA_STREAM_READY;
}

double QEVPulseSinkOutput::currentTime() const
{
    if (!d->stream)
        return 0.0;
    QEVPulseAudio::Lock lock(QEVPulseAudio::shared());
    pa_usec_t heard = 0;
    if (pa_stream_get_state(d->stream) != PA_STREAM_READY
        || pa_stream_get_time(d->stream, &heard) < 0)
        return 0.0;
    const double length = double(d->pcm.size()) / (2.0 * FLAudioConvert::kSampleRate);
    return qMin(double(heard) / 1e6, length);
}
