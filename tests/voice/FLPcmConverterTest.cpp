/*
 * Checks that one second of a half-scale tone keeps its length and loudness when six device
 * layouts are converted to the default-constructed voice format. For each layout, tone() builds
 * the raw bytes, one converter takes them piece by piece, and peakOfVoice() measures what comes
 * out. A second converter then turns that result back, and only its length is compared.
 */
#include "voice/FLPcmConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Sample = FLPcmFormat::Sample;

// `seconds` of a 300 Hz tone at half scale in the given layout, every channel alike.
QByteArray tone(const FLPcmFormat& format, double seconds)
{
    const int frames = int(format.sampleRate * seconds);
    QByteArray out;
    for (int i = 0; i < frames; ++i) {
        const double x = 0.5 * std::sin(2 * M_PI * 300 * i / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            switch (format.sample) {
            case Sample::UInt8:
                // Unsigned bytes rest at 128, so half scale swings about 64 either way: 0.5 * 127
                // + 128 rounds to 192.
                out.append(char(uchar(std::lround(x * 127 + 128))));
                break;
            case Sample::Int16: {
                const qint16 v = qint16(std::lround(x * 32767));
                out.append(reinterpret_cast<const char*>(&v), 2);
                break;
            }
            case Sample::Int32: {
                const qint32 v = qint32(std::lround(x * 2147483647.0));
                out.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case Sample::Float: {
                const float v = float(x);
                out.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            }
        }
    }
    return out;
}

double peakOfVoice(const QByteArray& pcm)
{
    int peak = 0;
    // Stops before a lone last byte, and copies each sample out because the byte buffer promises
    // no qint16 alignment.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        qint16 v;
        std::memcpy(&v, pcm.constData() + i, 2);
        peak = qMax(peak, std::abs(int(v)));
    }
    return peak / 32768.0;
}

} // namespace

TEST(FLPcmConverterTest, DeviceLayoutsBecomeTheVoiceAndBack)
{
    const FLPcmFormat voice;
    const FLPcmFormat layouts[] = {
        {48000, 2, Sample::Float}, {44100, 1, Sample::Int16}, {16000, 2, Sample::Int32},
        {8000, 1, Sample::UInt8},  {8000, 2, Sample::Int16},  {6000, 1, Sample::Int16},
    };
    for (const FLPcmFormat& device : layouts) {
        SCOPED_TRACE(device.sampleRate * 10 + device.channels);
        const QByteArray input = tone(device, 1.0);
        // Fed in uneven pieces, as a device hands them over.
        FLPcmConverter in(device, voice);
        QByteArray converted;
        // 997 is odd, so pieces end inside frames: with 8-byte stereo float frames, the first
        // holds 124 frames and 5 bytes.
        for (qsizetype at = 0; at < input.size(); at += 997)
            converted += in.convert(input.constData() + at, qMin<qsizetype>(997, input.size() - at));
        EXPECT_NEAR(double(converted.size()), 16000.0, 4.0);
        EXPECT_NEAR(peakOfVoice(converted), 0.5, 0.03);

        const QByteArray back = FLPcmConverter(voice, device).convert(converted);
        // The allowance grows with the rate: 50 frames at 48000, 8 at 6000.
        EXPECT_NEAR(double(back.size()) / device.bytesPerFrame(), double(device.sampleRate),
                    device.sampleRate / 1000.0 + 2);
    }
}
