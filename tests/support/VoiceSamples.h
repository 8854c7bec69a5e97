#pragma once

#include "voice/FLAudioConvert.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>

namespace falen::test {

//! Seconds of what a microphone hears, 8 kHz mono 16-bit: a soft 440 Hz tone, and in its last
//! tenth of a second a loud 1 kHz one, so the end of a recording can be found in what it kept.
inline QByteArray softToneEndingInMarker(int msec)
{
    const int count = msec * FLAudioConvert::kSampleRate / 1000;
    const int markerFrom = count - FLAudioConvert::kSampleRate / 10;
    QByteArray pcm(count * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / FLAudioConvert::kSampleRate;
        samples[i] = i < markerFrom ? qint16(std::lround(1000 * std::sin(2 * M_PI * 440 * t)))
                                    : qint16(std::lround(16000 * std::sin(2 * M_PI * 1000 * t)));
    }
    return pcm;
}

//! What a microphone hears around a release `heldMs` after the start: the soft tone of
//! softToneEndingInMarker() up to the release, its loud 1 kHz marker in the hold's last tenth of
//! a second, then `afterMs` of a loud 2 kHz tone, the sound after the finger lifted.
inline QByteArray heardAroundARelease(int heldMs, int afterMs)
{
    QByteArray pcm = softToneEndingInMarker(heldMs);
    const int held = int(pcm.size() / 2);
    const int count = afterMs * FLAudioConvert::kSampleRate / 1000;
    QByteArray after(count * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(after.data());
    for (int i = 0; i < count; ++i) {
        const double t = double(held + i) / FLAudioConvert::kSampleRate;
        samples[i] = qint16(std::lround(16000 * std::sin(2 * M_PI * 2000 * t)));
    }
    return pcm + after;
}

//! The samples of a voice file as the player hears them; empty when it holds none.
inline QByteArray decodedVoice(const QString& amrPath)
{
    QFile file(amrPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FLAudioConvert::pcmOfWavImage(FLAudioConvert::wavDataFromAmrData(file.readAll()));
}

//! Seconds of 8 kHz mono 16-bit samples.
inline double voiceSeconds(const QByteArray& pcm)
{
    return double(pcm.size()) / (2.0 * FLAudioConvert::kSampleRate);
}

//! The loudness (root mean square) of the samples between two times, in seconds.
inline double loudness(const QByteArray& pcm, double from, double to)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype first = qsizetype(from * FLAudioConvert::kSampleRate);
    const qsizetype last = qMin(pcm.size() / 2, qsizetype(to * FLAudioConvert::kSampleRate));
    double sum = 0;
    for (qsizetype i = first; i < last; ++i)
        sum += double(samples[i]) * samples[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

//! The amplitude of the `hz` tone in the samples between two times, in seconds (a tone of
//! amplitude A gives about A; other tones and silence about 0).
inline double toneAmplitude(const QByteArray& pcm, double from, double to, double hz)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype first = qMax<qsizetype>(0, qsizetype(from * FLAudioConvert::kSampleRate));
    const qsizetype last = qMin(pcm.size() / 2, qsizetype(to * FLAudioConvert::kSampleRate));
    double re = 0;
    double im = 0;
    for (qsizetype i = first; i < last; ++i) {
        const double phase = 2 * M_PI * hz * double(i) / FLAudioConvert::kSampleRate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return last > first ? 2 * std::hypot(re, im) / double(last - first) : 0.0;
}

} // namespace falen::test
