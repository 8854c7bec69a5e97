/*
 * Records from the default microphone and hands voice-format samples to a callback. open() picks
 * the device and format and must succeed before start(), which creates the source and connects its
 * signals. Data then flows through pull(), run on readyRead or called directly, and through the
 * converter if there is one. stop() delivers what is left and drops the callbacks.
 */
#include "ui/platform/QEVAudioSourceCapture.h"

#include "foundation/QEVLog.h"
#include "ui/platform/QEVQtAudioFormat.h"
#include "voice/FLPcmConverter.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

struct QEVAudioSourceCapture::Private {
    QAudioDevice device;
    QAudioFormat format;
    // Null means the device already records in the voice format, and pull() passes the bytes on
    // unchanged.
    std::unique_ptr<FLPcmConverter> converter;
    std::unique_ptr<QAudioSource> source;
    // Belongs to the source, so it is cleared whenever the source is stopped or dropped.
    QIODevice* io = nullptr;
    Sink sink;
    std::function<void()> failed;
};

QEVAudioSourceCapture::QEVAudioSourceCapture() : d(std::make_unique<Private>()) { }

bool QEVAudioSourceCapture::hasInputDevice()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

QEVAudioSourceCapture::~QEVAudioSourceCapture()
{
    if (d->source)
        d->source->stop();
}

bool QEVAudioSourceCapture::open()
{
    d->device = QMediaDevices::defaultAudioInput();
    if (d->device.isNull())
        return false;
    d->format = QEVQtAudioFormat::formatFor(d->device);
    if (!d->format.isValid())
        return false;
    const FLPcmFormat from = QEVQtAudioFormat::toPcmFormat(d->format);
    if (!(from == FLPcmFormat()))
        d->converter = std::make_unique<FLPcmConverter>(from, FLPcmFormat());
    return true;
}

bool QEVAudioSourceCapture::start(Sink sink, std::function<void()> failed)
{
    if (d->device.isNull())
        return false;
    d->sink = std::move(sink);
    d->failed = std::move(failed);
    d->source = std::make_unique<QAudioSource>(d->device, d->format);
    d->io = d->source->start();
    if (!d->io || d->source->error() != QAudio::NoError) {
        qCInfo(lcFalen) << "voice: the microphone did not start:" << d->source->error();
        d->source.reset();
        d->io = nullptr;
        return false;
    }
    QObject::connect(d->io, &QIODevice::readyRead, d->source.get(), [this] { pull(); });
    QObject::connect(d->source.get(), &QAudioSource::stateChanged, d->source.get(),
                     [this](QAudio::State state) {
                         // A normal stop also ends in StoppedState; only one with an error counts
                         // as a failure.
                         if (state == QAudio::StoppedState && d->source
                             && d->source->error() != QAudio::NoError && d->failed)
                             d->failed();
                     });
    return true;
}

void QEVAudioSourceCapture::pull()
{
    if (!d->io || !d->sink)
        return;
    const QByteArray captured = d->io->readAll();
    if (captured.isEmpty())
        return;
    if (!d->converter) {
        // The pointer leads into a local array, so the sink must copy whatever it wants to keep
        // after returning.
        d->sink(captured.constData(), captured.size());
        return;
    }
    const QByteArray voice = d->converter->convert(captured);
    // Empty results are skipped, so the sink is never called with zero bytes.
    if (!voice.isEmpty())
        d->sink(voice.constData(), voice.size());
}

void QEVAudioSourceCapture::stop()
{
    // The last samples must be fetched while the sink and the device are still set; after the next
    // lines pull() returns at once.
    pull();
    d->sink = nullptr;
    d->failed = nullptr;
    if (d->source) {
        // Disconnected before stopping, so the stop itself triggers no further callbacks.
        d->source->disconnect();
        d->source->stop();
    }
    d->io = nullptr;
}
