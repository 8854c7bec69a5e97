#include "voice/FLFileAudioCapture.h"

#include "voice/FLAudioConvert.h"
#include "voice/FLRecorderClock.h"

#include <QFile>

FLFileAudioCapture::FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock)
    : FLFileAudioCapture(path, std::move(clock), Delivery())
{
}

FLFileAudioCapture::FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock,
                                       Delivery delivery)
    : m_path(path)
    , m_clock(std::move(clock))
    , m_delivery(delivery)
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

void FLFileAudioCapture::pull()
{
    if (!m_running)
        return;
    qint64 readyMs = m_clock->elapsedMSecs() - m_startMSecs - m_delivery.latencyMs;
    if (m_delivery.blockMs > 0)
        readyMs -= readyMs % m_delivery.blockMs;
    const qint64 due = qMax<qint64>(0, readyMs) * 2 * FLAudioConvert::kSampleRate / 1000;
    while (m_delivered < due) {
        const qint64 wanted = due - m_delivered;
        if (m_pcm.isEmpty()) {
            const QByteArray silence(qMin<qint64>(wanted, 64 * 1024), '\0');
            m_sink(silence.constData(), silence.size());
            m_delivered += silence.size();
            continue;
        }
        const qsizetype at = qsizetype(m_delivered % m_pcm.size());
        const qsizetype piece = qsizetype(qMin<qint64>(wanted, m_pcm.size() - at));
        m_sink(m_pcm.constData() + at, piece);
        m_delivered += piece;
    }
}

void FLFileAudioCapture::stop()
{
    pull();
    m_running = false;
    m_sink = nullptr;
}
