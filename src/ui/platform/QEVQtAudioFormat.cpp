/*
 * Chooses the format an audio device is opened with and translates Qt's description of a format
 * into the voice library's.
 */
#include "ui/platform/QEVQtAudioFormat.h"

#include "voice/FLAudioConvert.h"

QAudioFormat QEVQtAudioFormat::voiceFormat()
{
    QAudioFormat format;
    format.setSampleRate(FLAudioConvert::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QAudioFormat QEVQtAudioFormat::formatFor(const QAudioDevice& device)
{
    const QAudioFormat voice = voiceFormat();
    // With the preferred format, rate, channels and sample type may all differ from the voice's,
    // so the samples then need converting.
    return device.isFormatSupported(voice) ? voice : device.preferredFormat();
}

FLPcmFormat QEVQtAudioFormat::toPcmFormat(const QAudioFormat& format)
{
    FLPcmFormat pcm;
    pcm.sampleRate = format.sampleRate();
    pcm.channels = format.channelCount();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        pcm.sample = FLPcmFormat::Sample::UInt8;
        break;
    case QAudioFormat::Int32:
        pcm.sample = FLPcmFormat::Sample::Int32;
        break;
    case QAudioFormat::Float:
        pcm.sample = FLPcmFormat::Sample::Float;
        break;
    // Int16 lands here, and so does a format whose sample type is unset (Unknown).
    default:
        pcm.sample = FLPcmFormat::Sample::Int16;
        break;
    }
    return pcm;
}
