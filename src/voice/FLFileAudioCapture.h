#pragma once

#include "voice/FLAudioCapture.h"

#include <QByteArray>
#include <QString>

#include <memory>

class FLRecorderClock;

//! A microphone that hears a file: 8 kHz mono 16-bit PCM (raw, or a WAV image of the voice
//! library) delivered at the pace of the recorder's clock, over again when the file runs out.
//! Stands in for a device in tests and on machines without one.
class FLFileAudioCapture final : public FLAudioCapture {
public:
    FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock);

    bool open() override;
    bool start(Sink sink, std::function<void()> failed) override;
    void pull() override;
    void stop() override;

private:
    QString m_path;
    std::shared_ptr<FLRecorderClock> m_clock;
    QByteArray m_pcm;
    Sink m_sink;
    qint64 m_startMSecs = 0;
    qint64 m_delivered = 0;
    bool m_running = false;
};
