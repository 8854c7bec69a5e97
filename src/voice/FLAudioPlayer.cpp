/*
 * Plays one voice at a time: a worker thread reads and decodes the file, and the rest happens on
 * the player's own thread. startPlayAudioWithPath() queues the decoding, didDecode() gives the
 * result to a new output, didStartOutput() tells the delegate and starts the progress ticks, and
 * stopPlay() ends it all. m_generation ties these steps together: each start and stop raises it,
 * and queued work that carries an older number is dropped.
 */
#include "voice/FLAudioPlayer.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioOutput.h"
#include "voice/FLSharedInstance.h"
#include "voice/FLVoiceLength.h"

#include <QFile>
#include <QPointer>
#include <QThreadPool>

namespace {

using Shared = FLSharedInstance<FLAudioPlayer>;

// The WAV image of an AMR file, or nothing when it has no voice to play.
QByteArray decodeFile(const QString& path)
{
    QFile file(path);
    // The size is tested before reading, so a file over the limit is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > FLAudioPlayer::kMaxFileBytes)
        return {};
    const QByteArray wav = FLAudioConvert::wavDataFromAmrData(file.readAll());
    // The converter hands back what it could not decode; only a WAV image plays.
    return FLAudioConvert::pcmOfWavImage(wav).isEmpty() ? QByteArray() : wav;
}

} // namespace

FLAudioPlayerDelegate::~FLAudioPlayerDelegate()
{
    FLAudioPlayer::forgetDelegate(this);
}

FLAudioPlayer::FLAudioPlayer() : m_decodeQueue(std::make_unique<QThreadPool>())
{
    // With one thread, files are decoded in the order they were asked for; a decoding that is no
    // longer wanted still runs to its end before the next.
    m_decodeQueue->setMaxThreadCount(1);
}

FLAudioPlayer::~FLAudioPlayer()
{
    ++m_generation;
    if (m_player)
        m_player->stop();
    // The worker posts its result to this object, so the object has to outlast a decoding under
    // way. Results still queued after that are dropped by Qt with the object.
    m_decodeQueue->waitForDone();
}

FLAudioPlayer* FLAudioPlayer::sharePlayer()
{
    return Shared::get([] { return new FLAudioPlayer(); });
}

void FLAudioPlayer::resetForTesting()
{
    Shared::replace(new FLAudioPlayer());
}

void FLAudioPlayer::startPlayAudioWithPath(const QString& path, FLAudioPlayerDelegate* delegate,
                                           bool isSpeakerMode)
{
    // Comes before the new delegate is set, so the previous one hears didStopPlay(). A delegate
    // that starts again hears it too, before its new voice.
    stopPlay();
    m_delegate = delegate;
    QEVPlatform::audioSession()->setCategory(isSpeakerMode
                                                 ? QEVAudioSession::Category::Playback
                                                 : QEVAudioSession::Category::PlayAndRecord);
    const quint64 generation = ++m_generation;
    QPointer<FLAudioPlayer> self = this;
    // The worker gets copies of the path and the number and reads no other state of the player.
    m_decodeQueue->start([self, path, generation] {
        const QByteArray wav = decodeFile(path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, wav] {
                if (self)
                    self->didDecode(generation, wav);
            },
            Qt::QueuedConnection);
    });
}

void FLAudioPlayer::didDecode(quint64 generation, const QByteArray& wav)
{
    // Counting from 0, a first start makes the number 2 (one step in stopPlay(), one in the start)
    // and a second start makes it 4. The first file's result then arrives with 2 and is dropped.
    if (generation != m_generation)
        return;
    std::unique_ptr<FLAudioOutput> output = wav.isEmpty() ? nullptr : FLAudioDevices::createOutput();
    if (output) {
        QPointer<FLAudioPlayer> self = this;
        // Deferred: the output may be inside a call of its own when it ends.
        const auto later = [self, generation](std::function<void(FLAudioPlayer*)> then) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, then = std::move(then)] {
                    // Compared when the call runs, not when it is posted: the late end of an old
                    // output must not stop the voice that followed it.
                    if (self && generation == self->m_generation)
                        then(self.data());
                },
                Qt::QueuedConnection);
        };
        output->setFinishedHandler([later] { later([](FLAudioPlayer* p) { p->stopPlay(); }); });
        output->setStartedHandler([later](bool sounding) {
            later([sounding](FLAudioPlayer* p) { p->didStartOutput(sounding); });
        });
    }
    if (!output || !output->play(wav)) {
        failPlay(wav.isEmpty() ? FLAudioPlayerDelegate::Failure::NotAVoice
                               : FLAudioPlayerDelegate::Failure::NoOutput);
        return;
    }
    m_player = std::move(output);
    // m_isPlaying says that an output has taken the voice, m_sounding that it is known to sound.
    // Between the two the device is still being asked.
    m_isPlaying = true;
    m_sounding = false;
    // An output that has to ask its device first says later whether the voice sounds.
    if (m_player->isPlaying())
        didStartOutput(true);
}

void FLAudioPlayer::didStartOutput(bool sounding)
{
    if (!sounding) {
        failPlay(FLAudioPlayerDelegate::Failure::NoOutput);
        return;
    }
    // An output may be found playing by didDecode() and also report its start through the handler;
    // the delegate hears of it once.
    if (m_sounding)
        return;
    m_sounding = true;
    // The delegate may stop or restart play from inside didStartPlay(). The number then differs,
    // and no ticks are started for a voice that is gone.
    const quint64 generation = m_generation;
    if (m_delegate)
        m_delegate->didStartPlay();
    m_refreshLengthTimer.reset();
    if (m_enableLength && generation == m_generation) {
        m_refreshLengthTimer = std::make_unique<QEVTimer>();
        connect(m_refreshLengthTimer.get(), &QEVTimer::timeout, this, &FLAudioPlayer::updateLength);
        m_refreshLengthTimer->start(kLengthIntervalMs);
    }
}

void FLAudioPlayer::failPlay(FLAudioPlayerDelegate::Failure failure)
{
    qCInfo(lcFalen) << "voice: nothing to play"
                    << (failure == FLAudioPlayerDelegate::Failure::NotAVoice ? "in the file"
                                                                             : "here");
    // The delegate hears didFailPlay() and then, from stopPlay(), didStopPlay().
    if (m_delegate)
        m_delegate->didFailPlay(failure);
    stopPlay();
}

void FLAudioPlayer::updateLength()
{
    // stopPlay() leaves the timer running, so ticks can come without an output and end here. It
    // also means that a delegate may stop play from inside didPlayingWithLength() without
    // destroying the timer that is calling it.
    if (!m_isPlaying || !m_player || !m_player->isPlaying())
        return;
    if (m_delegate)
        m_delegate->didPlayingWithLength(FLVoiceSeconds(m_player->currentTime()));
}

// Raising the number first cuts off a decoding or output call still queued. The delegate is told
// last, with the state already cleared, and is told even when nothing was playing.
void FLAudioPlayer::stopPlay()
{
    ++m_generation;
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    m_isPlaying = false;
    m_sounding = false;
    if (m_delegate)
        m_delegate->didStopPlay();
}

void FLAudioPlayer::clearDeleateAndCancePlay()
{
    // Cleared before the stop, so the delegate does not hear didStopPlay().
    m_delegate = nullptr;
    stopPlay();
}

void FLAudioPlayer::forgetDelegate(FLAudioPlayerDelegate* delegate)
{
    FLAudioPlayer* player = Shared::existing();
    // Only the delegate's own registration is cleared; the voice plays on with nobody told.
    if (player && player->m_delegate == delegate)
        player->m_delegate = nullptr;
}
