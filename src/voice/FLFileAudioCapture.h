#pragma once

#include "voice/FLAudioCapture.h"

#include <QByteArray>
#include <QString>

#include <memory>

class FLRecorderClock;

//! A microphone that hears a file: 8 kHz mono 16-bit PCM (raw, or a WAV image of the voice
//! library) heard at the pace of the recorder's clock, over again when the file runs out.
//! Stands in for a device in tests and benchmarks.
class FLFileAudioCapture final : public FLAudioCapture {
public:
    //! When what was heard can be read. By default each sample as soon as it is heard; a sound
    //! server instead hands a microphone's samples out in blocks of `blockMs`, each `latencyMs`
    //! after its last sample was heard.
    struct Delivery {
        int latencyMs = 0;
        int blockMs = 0;
    };

    FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock);
    FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock,
                       Delivery delivery);

    bool open() override;
    bool start(Sink sink, std::function<void()> failed) override;
    void pull() override;
    void stop() override;

private:
    QString m_path;
    std::shared_ptr<FLRecorderClock> m_clock;
    Delivery m_delivery;
    QByteArray m_pcm;
    Sink m_sink;
    qint64 m_startMSecs = 0;
    qint64 m_delivered = 0;
    bool m_running = false;
};
