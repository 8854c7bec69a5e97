/*
 * Plays a WAV image by unpacking its samples, converting them when the device needs another
 * format, and letting a QAudioSink read them from a QBuffer. The sink's state changes report the
 * end of playback through notifyFinished(). Each play() begins with stop(), so one sound at most
 * is playing per object.
 */
#include "ui/platform/QEVAudioSinkOutput.h"

#include "foundation/QEVLog.h"
#include "ui/platform/QEVQtAudioFormat.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLPcmConverter.h"

#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

struct QEVAudioSinkOutput::Private {
    // The sink reads from the buffer while it runs. Declared after the buffer, it is destroyed
    // before it.
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;
};

QEVAudioSinkOutput::QEVAudioSinkOutput() : d(std::make_unique<Private>()) { }

QEVAudioSinkOutput::~QEVAudioSinkOutput()
{
    stop();
}

bool QEVAudioSinkOutput::play(const QByteArray& wav)
{
    stop();
    QByteArray pcm = FLAudioConvert::pcmOfWavImage(wav);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (pcm.isEmpty() || device.isNull())
        return false;
    const QAudioFormat format = QEVQtAudioFormat::formatFor(device);
    const FLPcmFormat to = QEVQtAudioFormat::toPcmFormat(format);
    if (!format.isValid())
        return false;
    // A default FLPcmFormat is the voice format, so equal formats need no conversion.
    if (!(to == FLPcmFormat()))
        pcm = FLPcmConverter(FLPcmFormat(), to).convert(pcm);
    // QBuffer ignores setData() while it is open, so the stop() at the top, which closes it, has
    // to come first.
    d->buffer.setData(pcm);
    if (!d->buffer.open(QIODevice::ReadOnly))
        return false;
    d->sink = std::make_unique<QAudioSink>(device, format);
    QObject::connect(d->sink.get(), &QAudioSink::stateChanged, d->sink.get(),
                     [this](QAudio::State state) {
                         // Idle: the samples ran out. Stopped with an error: the device failed.
                         if (state == QAudio::IdleState
                             || (state == QAudio::StoppedState
                                 && d->sink->error() != QAudio::NoError))
                             notifyFinished();
                     });
    d->sink->start(&d->buffer);
    if (d->sink->error() != QAudio::NoError || d->sink->state() == QAudio::StoppedState) {
        qCInfo(lcFalen) << "voice: the loudspeaker did not start:" << d->sink->error();
        stop();
        return false;
    }
    return true;
}

void QEVAudioSinkOutput::stop()
{
    if (d->sink) {
        // Disconnecting first keeps a deliberate stop from reaching the state handler.
        d->sink->disconnect();
        d->sink->stop();
        d->sink.reset();
    }
    d->buffer.close();
}

bool QEVAudioSinkOutput::isPlaying() const
{
    return d->sink && d->sink->state() == QAudio::ActiveState;
}

double QEVAudioSinkOutput::currentTime() const
{
    // Microseconds become seconds: 1,500,000 gives 1.5. After stop() the sink is gone and the time
    // is 0 again.
    return d->sink ? double(d->sink->processedUSecs()) / 1e6 : 0.0;
}
