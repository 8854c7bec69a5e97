
#include "foundation/QEVLog.h"
#include "sound/QEVPulseAlertPlayer.h"
#include "sound/QEVPulseAudio.h"
#include "sound/QEVSoundEffectSounds.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <pulse/stream.h>

#include <array>
#include <list>
#include <optional>
#include <utility>

namespace {

//! The samples of a PCM WAV file of 16-bit samples, and how they are laid out.
struct AlertSamples {
    pa_sample_spec format{};
    QByteArray pcm;
};

std::optional<AlertSamples> decodeWav(const QByteArray& wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<pa_sample_spec> sampleFormat;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
            const auto format = qFromLittleEndian<quint16>(wav.constData() + body);
            const auto channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
            const auto rate = qFromLittleEndian<quint32>(wav.constData() + body + 4);
            const auto bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
            if (format != 1 || bits != 16 || channels < 1 || channels > 2 || rate == 0)
                return std::nullopt;
            sampleFormat = pa_sample_spec{PA_SAMPLE_S16LE, rate, quint8(channels)};
        } else if (id == "data" && sampleFormat) {
            const qsizetype frame = 2 * sampleFormat->channels;
            const qsizetype bytes = qMin(size, wav.size() - body) / frame * frame;
            if (bytes <= 0)
                return std::nullopt;
            return AlertSamples{*sampleFormat, wav.mid(body, bytes)};
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

struct QEVPulseAlertPlayer::Private {
    //! A server that took the stream but never plays it (one that hangs) has it let go after
    //! this long; every alert sound is far shorter.
    static constexpr int kPlayBoundMs = 10000;

    //! One sound on its way to the loudspeaker.
    struct Play {
        Private* owner = nullptr;
        quint64 id = 0;
        pa_stream* stream = nullptr;
        QByteArray pcm;
        // Read and written on the server's thread, its lock held.
        bool given = false;
        bool over = false;
        //! The server's drain of the stream while it runs: its answer calls back into this.
        pa_operation* drain = nullptr;

        //! The server is done with it, played or not.
        void end();
    };

    //! Lives on the main thread: a play that is over is let go there.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    std::array<std::optional<AlertSamples>, kAlertSoundCount> sounds;
    std::list<Play> plays;
    quint64 lastPlayId = 0;
    //! Sounds asked for while the connection is being made, in their order.
    QList<int> waiting;
    bool connecting = false;

    const AlertSamples* samples(int index)
    {
        std::optional<AlertSamples>& sound = sounds[size_t(index)];
        if (!sound) {
            QFile file(QLatin1Char(':') + QUrl(QEVSoundEffectSounds::soundSource(index)).path());
            if (file.open(QIODevice::ReadOnly))
                sound = decodeWav(file.readAll());
        }
        return sound ? &*sound : nullptr;
    }

    // On the server's thread, its lock held.
    static void onState(pa_stream* stream, void* data)
    {
        auto* play = static_cast<Play*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY && !play->given) {
            // All of it at once: the sound is short, and the server keeps it until it has
            // sounded. The drain starts it, however little of the buffer it fills.
            play->given = true;
            pa_stream_write(stream, play->pcm.constData(), size_t(play->pcm.size()), nullptr, 0,
                            PA_SEEK_RELATIVE);
            play->drain = pa_stream_drain(stream, &Private::onDrained, play);
            if (!play->drain)
                play->end();
        } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            play->end();
        }
    }
    static void onDrained(pa_stream*, int, void* data)
    {
        auto* play = static_cast<Play*>(data);
        // Answered: the server is done with it.
        if (pa_operation* drain = std::exchange(play->drain, nullptr))
            pa_operation_unref(drain);
        play->end();
    }
    //! Lets the play's stream go; nothing of the server calls back into the play afterwards,
    //! even when the server answers a drain after the play is gone.
    static void release(Play& play)
    {
        QEVPulseAudio::shared().release(play.stream, play.drain);
    }

    //! The server is done with the play `id`: it goes on the main thread.
    void let(quint64 id)
    {
        QMetaObject::invokeMethod(
            receiver.get(), [this, id] { drop(id); }, Qt::QueuedConnection);
    }
    //! On the main thread: the play `id` is let go, if it is still there.
    void drop(quint64 id)
    {
        for (auto it = plays.begin(); it != plays.end(); ++it) {
            if (it->id == id) {
                release(*it);
                plays.erase(it);
                return;
            }
        }
    }

    void start(int index);
    void connectAside();
    void connected(bool up);
};

void QEVPulseAlertPlayer::Private::Play::end()
{
    if (over)
        return;
    over = true;
    owner->let(id);
}

QEVPulseAlertPlayer::QEVPulseAlertPlayer()
    : d(std::make_unique<Private>())
{
}

QEVPulseAlertPlayer::~QEVPulseAlertPlayer()
{
    // No notice runs once its stream is released; the lets already queued go with the receiver.
    for (Private::Play& play : d->plays)
        Private::release(play);
}

void QEVPulseAlertPlayer::playAlertSound(int index)
{
    if (index < 0 || index >= kAlertSoundCount) {
        qCInfo(lcFalen) << "sounds: no alert sound" << index;
        return;
    }
    if (!d->samples(index)) {
        qCInfo(lcFalen) << "sounds: alert sound" << index << "cannot be read";
        return;
    }
    if (QEVPulseAudio::shared().isReady()) {
        d->start(index);
        return;
    }
    d->waiting.append(index);
    d->connectAside();
}

void QEVPulseAlertPlayer::Private::connectAside()
{
    if (connecting)
        return;
    connecting = true;
    QEVPulseAudio::shared().connectAside(receiver.get(), [this](bool up) { connected(up); });
}

void QEVPulseAlertPlayer::Private::connected(bool up)
{
    connecting = false;
    const QList<int> asked = std::exchange(waiting, {});
    if (!up) {
        qCInfo(lcFalen) << "sounds:" << asked.size() << "alert sounds skipped: no sound server answers";
        return;
    }
    for (const int index : asked)
        start(index);
}

void QEVPulseAlertPlayer::Private::start(int index)
{
    const AlertSamples* sound = samples(index);
    QEVPulseAudio& audio = QEVPulseAudio::shared();
    Play& play = plays.emplace_back();
    play.owner = this;
    play.id = ++lastPlayId;
    play.pcm = sound->pcm;
    QTimer::singleShot(kPlayBoundMs, receiver.get(), [this, id = play.id] { drop(id); });
    QEVPulseAudio::Lock lock(audio);
    play.stream = audio.newStream("alert", sound->format);
    if (play.stream) {
        pa_stream_set_state_callback(play.stream, &Private::onState, &play);
        // The stream is ready in a moment; its notice gives it the sound, without a wait here.
        if (pa_stream_connect_playback(play.stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr)
            == 0)
            return;
    }
    qCInfo(lcFalen) << "sounds: alert sound" << index << "did not start";
    let(play.id);
}
