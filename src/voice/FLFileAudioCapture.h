#pragma once

#include "voice/FLAudioCapture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class FLRecorderClock;

//! A microphone that hears a file: 8 kHz mono 16-bit PCM (raw, or a WAV image of the voice
//! library) heard at the pace of the recorder's clock from the start of capture on, over again
//! when the file runs out. Stands in for a device in tests and benchmarks.
class FLFileAudioCapture final : public FLAudioCapture {
public:
    //! A stretch of time, in milliseconds from the start of capture.
    struct Stretch {
        qint64 fromMs = 0;
        qint64 toMs = 0;
    };
    //! When what was heard can be read. By default each sample as soon as it is heard; a sound
    //! server instead hands a microphone's samples out in blocks of `blockMs`, each `latencyMs`
    //! after its last sample was heard. In `gaps` the device hands over nothing, and what it
    //! heard then is lost: a source that stays idle, or the stretch while the server moves the
    //! recording to another microphone.
    struct Delivery {
        int latencyMs = 0;
        int blockMs = 0;
        std::vector<Stretch> gaps = {};
    };

    FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock);
    FLFileAudioCapture(const QString& path, std::shared_ptr<FLRecorderClock> clock,
                       Delivery delivery);

    bool open() override;
    bool start(Sink sink, std::function<void()> failed) override;
    void pull() override;
    bool isDelivering() override;
    void stop() override;

private:
    //! The gap holding the sample at `sample`, if any.
    const Stretch* gapAt(qint64 sample) const;

    QString m_path;
    std::shared_ptr<FLRecorderClock> m_clock;
    Delivery m_delivery;
    QByteArray m_pcm;
    Sink m_sink;
    qint64 m_startMSecs = 0;
    //! Samples heard and handed over (or lost in a gap) so far.
    qint64 m_delivered = 0;
    bool m_running = false;
};
