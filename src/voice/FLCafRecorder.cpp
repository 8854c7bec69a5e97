#include "voice/FLCafRecorder.h"

#include "voice/FLAudioCapture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

FLCafRecorder::FLCafRecorder(std::unique_ptr<FLAudioCapture> capture, const QString& path)
    : m_capture(std::move(capture)), m_path(path)
{
}

FLCafRecorder::~FLCafRecorder()
{
    if (m_recording)
        m_capture->stop();
}

bool FLCafRecorder::prepareToRecord()
{
    return m_capture && m_capture->open() && m_writer.open(m_path);
}

bool FLCafRecorder::record(std::function<void()> encodeError)
{
    if (!m_writer.isOpen() || m_recording)
        return false;
    m_encodeError = std::move(encodeError);
    // The conversion of a CAF file reads the data chunk's 4-byte edit count as the first two
    // samples; so does the voice encoded on the way.
    static constexpr char kEditCount[4] = {};
    m_amr.append(kEditCount, sizeof kEditCount);
    m_recording = m_capture->start([this](const char* pcm, qsizetype bytes) { receive(pcm, bytes); },
                                   [this] { fail(); });
    return m_recording;
}

void FLCafRecorder::endAt(qint64 pcmBytes)
{
    m_end = qMax<qint64>(0, pcmBytes) & ~qint64(1);
}

bool FLCafRecorder::drain()
{
    if (m_recording)
        m_capture->pull();
    return m_end >= 0 && m_writer.pcmBytes() >= m_end;
}

bool FLCafRecorder::stop()
{
    if (!m_recording)
        return false;
    m_capture->stop();
    m_recording = false;
    return m_writer.finish() && !m_failed;
}

double FLCafRecorder::currentTime()
{
    if (m_recording)
        m_capture->pull();
    return double(m_writer.pcmBytes()) / (2.0 * FLAudioConvert::kSampleRate);
}

float FLCafRecorder::takePeakPower()
{
    if (m_recording)
        m_capture->pull();
    const int peak = m_peak;
    m_peak = 0;
    if (peak == 0)
        return kSilenceDecibels;
    const double decibels = 20.0 * std::log10(double(peak) / 32768.0);
    return float(qBound(double(kSilenceDecibels), decibels, 0.0));
}

void FLCafRecorder::receive(const char* pcm, qsizetype bytes)
{
    if (!m_recording || m_failed)
        return;
    if (m_end >= 0)
        bytes = qMin<qint64>(bytes, m_end - m_writer.pcmBytes());
    if (bytes <= 0)
        return;
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        qint16 sample;
        std::memcpy(&sample, pcm + i, 2);
        m_peak = qMax(m_peak, std::abs(int(sample)));
    }
    if (!m_writer.append(pcm, bytes)) {
        fail();
        return;
    }
    m_amr.append(pcm, bytes);
}

void FLCafRecorder::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    if (m_encodeError)
        m_encodeError();
}
