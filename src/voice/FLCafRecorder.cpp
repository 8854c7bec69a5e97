#include "voice/FLCafRecorder.h"

#include "voice/FLAudioCapture.h"
#include "voice/FLAudioConvert.h"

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
    m_recording = m_capture->start([this](const char* pcm, qsizetype bytes) { receive(pcm, bytes); },
                                   [this] { fail(); });
    return m_recording;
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
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        qint16 sample;
        std::memcpy(&sample, pcm + i, 2);
        m_peak = qMax(m_peak, std::abs(int(sample)));
    }
    if (!m_writer.append(pcm, bytes))
        fail();
}

void FLCafRecorder::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    if (m_encodeError)
        m_encodeError();
}
