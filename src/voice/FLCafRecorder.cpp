#include "voice/FLCafRecorder.h"

#include "voice/FLAudioCapture.h"
#include "voice/FLRecorderClock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr qint64 kSamplesPerMs = FLAudioConvert::kSampleRate / 1000;
constexpr qint64 kUsPerSample = 1000000 / FLAudioConvert::kSampleRate;

// Whole samples in `us` microseconds, rounded down (also below zero).
qint64 samplesIn(qint64 us)
{
    const qint64 samples = us / kUsPerSample;
    return (us % kUsPerSample < 0) ? samples - 1 : samples;
}

} // namespace

FLCafRecorder::FLCafRecorder(std::unique_ptr<FLAudioCapture> capture, const QString& path,
                             std::shared_ptr<FLRecorderClock> clock)
    : m_capture(std::move(capture)), m_clock(std::move(clock)), m_path(path)
{
}

FLCafRecorder::~FLCafRecorder()
{
    if (m_recording)
        m_capture->stop();
}

bool FLCafRecorder::prepareToRecord()
{
    return m_capture && m_clock && m_capture->open() && m_writer.open(m_path);
}

bool FLCafRecorder::record(qint64 pressMs, std::function<void()> encodeError)
{
    if (!m_writer.isOpen() || m_recording)
        return false;
    m_encodeError = std::move(encodeError);
    m_pressMs = pressMs;
    // The conversion of a CAF file reads the data chunk's 4-byte edit count as the first two
    // samples; so does the voice encoded on the way.
    static constexpr char kEditCount[4] = {};
    m_amr.append(kEditCount, sizeof kEditCount);
    m_recording = m_capture->start(
        [this](const char* pcm, qsizetype bytes, qint64 heardUsAgo) {
            receive(pcm, bytes, heardUsAgo);
        },
        [this] { fail(); });
    return m_recording;
}

void FLCafRecorder::endAt(qint64 releaseMs)
{
    m_end = qMax<qint64>(0, releaseMs - m_pressMs) * kSamplesPerMs;
}

bool FLCafRecorder::drain()
{
    if (m_recording)
        m_capture->pull();
    return m_end >= 0 && (written() >= m_end || !m_recording || !m_capture->isDelivering());
}

bool FLCafRecorder::stop()
{
    if (!m_recording)
        return false;
    m_capture->stop();
    placeHeldPiece(m_afterGapAt);
    m_recording = false;
    if (m_end > written())
        writeSilence(m_end - written());
    return m_writer.finish() && !m_failed;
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

void FLCafRecorder::receive(const char* pcm, qsizetype bytes, qint64 heardUsAgo)
{
    if (!m_recording || m_failed || bytes < 2)
        return;
    const qint64 count = bytes / 2;
    if (m_end < 0 && m_releaseSoFar) {
        if (const qint64 released = m_releaseSoFar(); released >= 0)
            endAt(released);
    }
    // Where the piece was heard, in samples from the press.
    const qint64 at = samplesIn((m_clock->elapsedMSecs() - m_pressMs) * 1000 - heardUsAgo);
    // The piece held back was heard right before this one, so no later than this one says.
    if (!m_afterGap.isEmpty())
        placeHeldPiece(qMin(m_afterGapAt, at - m_afterGap.size() / 2));
    if (m_failed)
        return;
    // A piece that seems heard after a stretch of nothing may only have come late (a thread
    // the machine kept waiting takes the first of what waited for it at once, and the rest a
    // moment later): it waits for the next piece to say where it belongs.
    if (at - written() > kToleranceMs * kSamplesPerMs) {
        m_afterGap = QByteArray(pcm, count * 2);
        m_afterGapAt = at;
        return;
    }
    place(pcm, count, at);
}

void FLCafRecorder::placeHeldPiece(qint64 at)
{
    const QByteArray held = std::exchange(m_afterGap, {});
    if (!held.isEmpty() && !m_failed)
        place(held.constData(), held.size() / 2, at);
}

void FLCafRecorder::place(const char* pcm, qint64 count, qint64 at)
{
    const qint64 position = written();
    if (std::abs(at - position) <= kToleranceMs * kSamplesPerMs)
        at = position;
    const qint64 end = m_end >= 0 ? m_end : std::numeric_limits<qint64>::max();
    // Nothing was heard between the last piece and this one.
    if (at > position && !writeSilence(qMin(at, end) - position))
        return;
    // What lies before the recording's position was heard before the press or is written
    // already; what lies past the end was heard after the release.
    const qint64 from = qMax(at, written());
    const qint64 to = qMin(at + count, end);
    if (to > from)
        write(pcm + (from - at) * 2, to - from);
}

bool FLCafRecorder::write(const char* pcm, qint64 samples)
{
    for (qint64 i = 0; i < samples; ++i) {
        qint16 sample;
        std::memcpy(&sample, pcm + i * 2, 2);
        m_peak = qMax(m_peak, std::abs(int(sample)));
    }
    if (!m_writer.append(pcm, samples * 2)) {
        fail();
        return false;
    }
    m_amr.append(pcm, samples * 2);
    return true;
}

bool FLCafRecorder::writeSilence(qint64 samples)
{
    static const QByteArray kSilence(4096, '\0');
    while (samples > 0) {
        const qint64 piece = qMin<qint64>(samples, kSilence.size() / 2);
        if (!m_writer.append(kSilence.constData(), piece * 2)) {
            fail();
            return false;
        }
        m_amr.append(kSilence.constData(), piece * 2);
        samples -= piece;
    }
    return true;
}

void FLCafRecorder::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    if (m_encodeError)
        m_encodeError();
}
