/*
 * Hands a file's samples to a sink as if a microphone were hearing them, with the recorder's clock
 * deciding how many are due. open() loads the samples, start() sets the zero of the timeline, and
 * pull() hands over what has come due since the last call. m_delivered is the position on that
 * timeline, lost samples included, so the place in the file, the gaps and the time heard all
 * follow from it.
 */
#include "voice/FLFileAudioCapture.h"

#include "voice/FLAudioConvert.h"
#include "voice/FLRecorderClock.h"

#include <QFile>

namespace {

constexpr qint64 kSamplesPerMs = FLAudioConvert::kSampleRate / 1000;

} // namespace

FLFileAudioCapture::FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock)
    : FLFileAudioCapture(path, std::move(clock), Delivery())
{
}

FLFileAudioCapture::FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock,
                                       Delivery delivery)
    : m_path(path)
    , m_clock(std::move(clock))
    , m_delivery(std::move(delivery))
{
}

bool FLFileAudioCapture::open()
{
    QFile file(m_path);
    if (!m_clock || !file.open(QIODevice::ReadOnly))
        return false;
    m_pcm = file.readAll();
    const QByteArray wavSamples = FLAudioConvert::pcmOfWavImage(m_pcm);
    if (!wavSamples.isEmpty())
        m_pcm = wavSamples;
    // Whole samples only: with an odd size the loop in pull() could reach a last lone byte, a
    // piece of 0 samples, and never end.
    m_pcm.truncate(m_pcm.size() & ~qsizetype(1));
    return true;
}

bool FLFileAudioCapture::start(Sink sink, std::function<void()>)
{
    m_sink = std::move(sink);
    m_startMSecs = m_clock->elapsedMSecs();
    m_delivered = 0;
    m_running = true;
    return true;
}

const FLFileAudioCapture::Stretch* FLFileAudioCapture::gapAt(qint64 sample) const
{
    for (const Stretch& gap : m_delivery.gaps) {
        if (sample >= gap.fromMs * kSamplesPerMs && sample < gap.toMs * kSamplesPerMs)
            return &gap;
    }
    return nullptr;
}

void FLFileAudioCapture::pull()
{
    if (!m_running)
        return;
    const qint64 nowMs = m_clock->elapsedMSecs() - m_startMSecs;
    qint64 readyMs = nowMs - m_delivery.latencyMs;
    if (m_delivery.blockMs > 0)
        readyMs -= readyMs % m_delivery.blockMs;
    // With a latency of 20 and blocks of 10, at 57 ms the sound is ready up to 37, cut to 30 ms,
    // which is 240 samples at 8 kHz. Before the latency has passed nothing is due.
    const qint64 due = qMax<qint64>(0, readyMs) * kSamplesPerMs;
    while (m_delivered < due) {
        if (const Stretch* gap = gapAt(m_delivered)) {
            // A gap still going on is skipped only as far as `due`; the next pull() skips on from
            // there.
            m_delivered = qMin(due, gap->toMs * kSamplesPerMs);
            continue;
        }
        qint64 wanted = due - m_delivered;
        for (const Stretch& gap : m_delivery.gaps) {
            if (gap.fromMs * kSamplesPerMs > m_delivered)
                wanted = qMin(wanted, gap.fromMs * kSamplesPerMs - m_delivered);
        }
        // Each sample was heard its own time after the start.
        const qint64 heardUsAgo = nowMs * 1000 - m_delivered * 1000 / kSamplesPerMs;
        qsizetype piece = 0;
        if (m_pcm.isEmpty()) {
            const QByteArray silence(qMin<qint64>(wanted, 32 * 1024) * 2, '\0');
            piece = silence.size() / 2;
            m_sink(silence.constData(), silence.size(), heardUsAgo);
        } else {
            // The file repeats, and a piece stops at its end so that the next round starts again
            // from the first sample.
            const qsizetype at = qsizetype(m_delivered * 2 % m_pcm.size());
            piece = qsizetype(qMin<qint64>(wanted, (m_pcm.size() - at) / 2));
            m_sink(m_pcm.constData() + at, piece * 2, heardUsAgo);
        }
        m_delivered += piece;
    }
}

bool FLFileAudioCapture::isDelivering()
{
    return m_running && !gapAt((m_clock->elapsedMSecs() - m_startMSecs) * kSamplesPerMs);
}

void FLFileAudioCapture::stop()
{
    // What is due by now still reaches the sink before it is dropped.
    pull();
    m_running = false;
    m_sink = nullptr;
}
