/*
 * Converts a PCM stream piece by piece: each whole frame becomes one mono value with full scale at
 * 1, is carried to the output rate and is written to every output channel. The bytes of an
 * unfinished frame and the state of the rate change stay between calls, so one converter serves
 * one stream, its pieces in order.
 */
#include "voice/FLPcmConverter.h"

#include <cmath>
#include <cstring>

int FLPcmFormat::bytesPerSample() const
{
    switch (sample) {
    case Sample::UInt8:
        return 1;
    case Sample::Int16:
        return 2;
    case Sample::Int32:
    case Sample::Float:
        return 4;
    }
    return 2;
}

FLPcmConverter::FLPcmConverter(const FLPcmFormat& from, const FLPcmFormat& to)
    : m_from(from), m_to(to), m_step(double(from.sampleRate) / double(to.sampleRate))
{
}

double FLPcmConverter::readFrame(const char* frame) const
{
    double sum = 0;
    const int width = m_from.bytesPerSample();
    for (int c = 0; c < m_from.channels; ++c) {
        const char* at = frame + c * width;
        switch (m_from.sample) {
        case FLPcmFormat::Sample::UInt8:
            sum += (double(uchar(*at)) - 128.0) / 128.0;
            break;
        case FLPcmFormat::Sample::Int16: {
            qint16 v;
            // Copied rather than cast, as the bytes need not be aligned for the type.
            std::memcpy(&v, at, 2);
            sum += double(v) / 32768.0;
            break;
        }
        case FLPcmFormat::Sample::Int32: {
            qint32 v;
            std::memcpy(&v, at, 4);
            sum += double(v) / 2147483648.0;
            break;
        }
        case FLPcmFormat::Sample::Float: {
            float v;
            std::memcpy(&v, at, 4);
            // A NaN or an infinity counts as silence, or it would spoil every output it is
            // averaged or interpolated into.
            sum += std::isfinite(v) ? double(v) : 0.0;
            break;
        }
        }
    }
    return sum / m_from.channels;
}

void FLPcmConverter::put(double value, QByteArray& out) const
{
    // Float input may exceed full scale; the bound keeps the rounded values below within their
    // integer types.
    const double x = qBound(-1.0, value, 1.0);
    char sample[4];
    switch (m_to.sample) {
    case FLPcmFormat::Sample::UInt8:
        // Silence is 128; -1 gives 1 and 1 gives 255.
        sample[0] = char(uchar(std::lround(x * 127.0 + 128.0)));
        break;
    case FLPcmFormat::Sample::Int16: {
        const qint16 v = qint16(std::lround(x * 32767.0));
        std::memcpy(sample, &v, 2);
        break;
    }
    case FLPcmFormat::Sample::Int32: {
        const qint32 v = qint32(std::llround(x * 2147483647.0));
        std::memcpy(sample, &v, 4);
        break;
    }
    case FLPcmFormat::Sample::Float: {
        const float v = float(x);
        std::memcpy(sample, &v, 4);
        break;
    }
    }
    for (int c = 0; c < m_to.channels; ++c)
        out.append(sample, m_to.bytesPerSample());
}

QByteArray FLPcmConverter::convert(const char* data, qsizetype bytes)
{
    QByteArray out;
    if (!m_from.isValid() || !m_to.isValid() || bytes <= 0)
        return out;
    m_partial.append(data, bytes);
    const int frameBytes = m_from.bytesPerFrame();
    const qsizetype frames = m_partial.size() / frameBytes;
    out.reserve(qsizetype(double(frames) / m_step + 2) * m_to.bytesPerFrame());
    for (qsizetype i = 0; i < frames; ++i) {
        const double x = readFrame(m_partial.constData() + i * frameBytes);
        if (m_step == 1.0) {
            put(x, out);
        } else if (m_step > 1.0) {
            // Falling rate: each output is the mean of the input it spans, parts weighed.
            double weight = 1.0;
            // From 12 to 8 kHz the step is 1.5: inputs a, b, c give (a + b/2) / 1.5 and (b/2 + c)
            // / 1.5. An input that crosses the border is split between both outputs, and an
            // unfinished sum waits for the next frame or call.
            while (weight > 0) {
                const double take = qMin(weight, m_step - m_filled);
                m_sum += x * take;
                m_filled += take;
                weight -= take;
                // Added fractions may land a hair short of the step; the slack counts them as
                // full.
                if (m_filled >= m_step - 1e-9) {
                    put(m_sum / m_step, out);
                    m_sum = 0;
                    m_filled = 0;
                }
            }
        } else {
            // Rising rate: straight lines between neighbouring inputs.
            if (!m_havePrevious) {
                m_previous = x;
                m_havePrevious = true;
            }
            // From 8 to 16 kHz the step is 0.5: inputs a, b give a, a, then a, (a + b) / 2. The
            // first input has none before it, so its line is flat, and the output runs one input
            // behind.
            while (m_phase < 1.0) {
                put(m_previous + (x - m_previous) * m_phase, out);
                m_phase += m_step;
            }
            m_phase -= 1.0;
            m_previous = x;
        }
    }
    // Only the bytes of an incomplete last frame stay, to be completed by the next piece.
    m_partial.remove(0, frames * frameBytes);
    return out;
}
