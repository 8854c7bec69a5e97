#pragma once

#include <QObject>
#include <QString>

#include <memory>

class FLAudioOutput;
class QEVTimer;
class QThreadPool;

//! Hears of the voice it asked to play; all on the main thread. A delegate that goes away stops
//! being the player's delegate.
class FLAudioPlayerDelegate {
public:
    //! Why a voice did not sound.
    enum class Failure { NoOutput, NotAVoice };

    virtual ~FLAudioPlayerDelegate();
    virtual void didStartPlay() { }
    virtual void didStopPlay() { }
    //! The voice could not sound: the machine has nothing to play it on, or the file holds no
    //! voice. didStopPlay follows.
    virtual void didFailPlay(Failure failure) { }
    //! Whole seconds played, every 0.5 s while playing.
    virtual void didPlayingWithLength(qint64 seconds) { }
};

//! The one voice player: plays one AMR file at a time through the loudspeaker or the earpiece.
//! A new voice stops the one before; the file is read and decoded off the main thread.
class FLAudioPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kLengthIntervalMs = 500;
    //! Larger files are no voice message (a minute is under 100 KB).
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    static FLAudioPlayer* sharePlayer();
    //! Test-only: a new player; the old one is dropped without notices.
    static void resetForTesting();
    ~FLAudioPlayer() override;

    //! Stops the current voice (its client hears didStopPlay), routes audio and plays the AMR
    //! file for `delegate`, who hears didStartPlay once it sounds, or didFailPlay and didStopPlay
    //! when the file is missing or unreadable or nothing here plays it (no loudspeaker, or none
    //! that answers in time). The loudspeaker is never waited for on the main thread.
    void startPlayAudioWithPath(const QString& path, FLAudioPlayerDelegate* delegate,
                                bool isSpeakerMode);
    //! Stops playing; the delegate hears didStopPlay.
    void stopPlay();
    //! Forgets the delegate, then stops, so nobody hears of it.
    void clearDeleateAndCancePlay();

    bool isPlaying() const { return m_isPlaying; }
    FLAudioPlayerDelegate* delegate() const { return m_delegate; }
    bool enableLength() const { return m_enableLength; }
    void setEnableLength(bool enable) { m_enableLength = enable; }

private:
    friend class FLAudioPlayerDelegate;
    FLAudioPlayer();
    void didDecode(quint64 generation, const QByteArray& wav);
    //! The output took the voice (or could not).
    void didStartOutput(bool sounding);
    void failPlay(FLAudioPlayerDelegate::Failure failure);
    void updateLength();
    static void forgetDelegate(FLAudioPlayerDelegate* delegate);

    FLAudioPlayerDelegate* m_delegate = nullptr;
    std::unique_ptr<FLAudioOutput> m_player;
    std::unique_ptr<QEVTimer> m_refreshLengthTimer;
    std::unique_ptr<QThreadPool> m_decodeQueue;
    //! Raised by every start and stop: a decode or an end of playback of an earlier voice is
    //! dropped.
    quint64 m_generation = 0;
    //! From play until stop, the voice sounding or about to.
    bool m_isPlaying = false;
    //! The output has said it sounds; its client has heard didStartPlay.
    bool m_sounding = false;
    bool m_enableLength = true;
};
