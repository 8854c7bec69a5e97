#pragma once

#include "voice/FLAudioManager.h"
#include "voice/FLAudioPlayer.h"

#include <QList>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <memory>

class QEVActivityIndicator;
class QEVImageView;
class QEVTimer;

//! The 21-point control inside a voice bubble: fetches its voice file through the audio manager
//! with a spinner, then plays and stops it through the one player, animating while it plays.
//! Taps reach it through the bubble (togglePlayOrStop). A failed fetch shows a failure mark in
//! the picture's place; a tap fetches anew with the spinner and plays what comes, or says the
//! voice could not be fetched.
class QEVVoiceView : public QWidget, public FLAudioManagerDelegate, public FLAudioPlayerDelegate {
    Q_OBJECT
public:
    //! VoiceViewState; 0 before the first address. Failed is a fetch that gave no file.
    enum State : qint64 { Ready = 1, Loading = 2, Playing = 3, Failed = 4 };
    static constexpr int kSide = 21;
    static constexpr int kAnimationMsec = 1000;

    explicit QEVVoiceView(QWidget* parent = nullptr);
    ~QEVVoiceView() override;

    QUrl soundURL() const { return m_soundURL; }
    //! A new address drops this control's earlier request and fetches the file.
    void setSoundURL(const QUrl& url);
    qint64 state() const { return m_state; }
    void setState(qint64 state);
    //! The frames shown in turn while playing, and the still picture.
    void setAnimationImages(const QList<QPixmap>& frames);
    void setNormalImage(const QPixmap& image);

    //! Playing: stop; Ready: play; Failed: fetch again, then play; Loading: nothing.
    void togglePlayOrStop();
    //! Tells the user in a short note why a voice did not sound.
    static void showPlayFailure(FLAudioPlayerDelegate::Failure failure);
    //! The mark a voice whose file could not be fetched shows in its picture's place.
    static QPixmap failedImage();
    void startPlay();
    void stopPlay();

    QEVImageView* contentImageView() const { return m_contentImageView; }
    QEVActivityIndicator* spinView() const { return m_spinView; }
    bool isAnimating() const;

    void audioManagerDidFinishWithAudio(FLAudioManager* manager, const QByteArray& audio) override;
    void audioManagerDidFailWithError(FLAudioManager* manager, const FLAudioError* error) override;
    void didStartPlay() override;
    void didStopPlay() override;
    void didFailPlay(Failure failure) override;

private:
    void fetch(bool playWhenFetched);
    void showFrame(int index);
    void stopAnimation();

    QUrl m_soundURL;
    qint64 m_state = 0;
    QEVImageView* m_contentImageView;
    QEVActivityIndicator* m_spinView;
    std::unique_ptr<QEVTimer> m_animation;
    QList<QPixmap> m_frames;
    QPixmap m_normalImage;
    int m_frame = 0;
    //! The fetch under way was asked for by a tap: what it brings plays, and a failure is said.
    bool m_playWhenFetched = false;
};
