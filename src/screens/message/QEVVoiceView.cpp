/*
 * Fetches one voice message, plays it on a tap and shows its progress as a picture, a spinner or
 * an animation. setSoundURL starts the fetch, the manager's answer makes the view Ready or Failed,
 * and togglePlayOrStop acts on that state. The player is shared between views, so Playing is
 * entered only when the player reports a start, and left through its report of a stop.
 */
#include "screens/message/QEVVoiceView.h"

#include "foundation/QEVTimer.h"
#include "model/QEVSetting.h"
#include "ui/QEVActivityIndicator.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/UtilsUI.h"
#include "voice/FLAudioCache.h"
#include "voice/FLSharedInstance.h"

#include <utility>

QEVVoiceView::QEVVoiceView(QWidget* parent)
    : QWidget(parent)
    , m_contentImageView(new QEVImageView(this))
    , m_spinView(new QEVActivityIndicator(kSide - 3, QColor(130, 130, 130), this))
    , m_animation(std::make_unique<QEVTimer>())
{
    resize(kSide, kSide);
    // The bubble underneath takes the taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_contentImageView->setGeometry(0, 0, kSide, kSide);
    m_contentImageView->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    m_spinView->move((kSide - m_spinView->width()) / 2, (kSide - m_spinView->height()) / 2);
    m_spinView->stopAnimating();
    m_spinView->hide();
    // The next index may run past the end; showFrame wraps it.
    connect(m_animation.get(), &QEVTimer::timeout, this, [this] { showFrame(m_frame + 1); });
}

QEVVoiceView::~QEVVoiceView()
{
    // Only the voice this control started is stopped: a list rebuilt or scrolled while another
    // voice (or a recording's preview) plays leaves it playing.
    FLAudioPlayer* player = FLSharedInstance<FLAudioPlayer>::existing();
    if (player && player->delegate() == static_cast<FLAudioPlayerDelegate*>(this))
        player->clearDeleateAndCancePlay();
    // fetch registered this view as the delegate, so it has to be withdrawn before the object is
    // gone.
    if (FLAudioManager* manager = FLSharedInstance<FLAudioManager>::existing())
        manager->cancelForDelegate(this);
}

void QEVVoiceView::setSoundURL(const QUrl& url)
{
    // Setting the same address again neither restarts a fetch nor disturbs playing, and a failed
    // one waits for a tap. In state 0 even an equal address is fetched.
    if (url == m_soundURL && m_state != 0)
        return;
    m_soundURL = url;
    fetch(false);
}

void QEVVoiceView::fetch(bool playWhenFetched)
{
    FLAudioManager* manager = FLAudioManager::sharedManager();
    manager->cancelForDelegate(this);
    m_playWhenFetched = playWhenFetched;
    // The flag and the state are set before the download starts: should the manager answer from
    // within the call, Loading would otherwise overwrite Ready or Failed.
    setState(Loading);
    manager->downloadWithURL(m_soundURL, this);
}

void QEVVoiceView::setState(qint64 state)
{
    if (state == m_state)
        return;
    // Stored before the switch, because stopAnimation picks its picture by the new state.
    m_state = state;
    switch (state) {
    case Ready:
    case Failed:
        m_spinView->stopAnimating();
        m_spinView->hide();
        stopAnimation();
        m_contentImageView->show();
        break;
    case Loading:
        stopAnimation();
        m_spinView->show();
        m_spinView->startAnimating();
        m_contentImageView->hide();
        break;
    case Playing:
        m_spinView->stopAnimating();
        m_spinView->hide();
        m_contentImageView->show();
        // Without frames the normal picture stays up while playing. With three frames each one
        // lasts a third of kAnimationMsec.
        if (!m_frames.isEmpty()) {
            showFrame(0);
            m_animation->start(kAnimationMsec / int(m_frames.size()));
        }
        break;
    default:
        break;
    }
}

void QEVVoiceView::setAnimationImages(const QList<QPixmap>& frames)
{
    m_frames = frames;
}

void QEVVoiceView::setNormalImage(const QPixmap& image)
{
    m_normalImage = image;
    // A running animation or the failure picture is not overwritten; the new picture is kept and
    // stopAnimation shows it later.
    if (!isAnimating() && m_state != Failed)
        m_contentImageView->setImage(image);
}

bool QEVVoiceView::isAnimating() const
{
    return m_animation->isActive();
}

void QEVVoiceView::showFrame(int index)
{
    if (m_frames.isEmpty())
        return;
    // With three frames, index 3 becomes 0. The empty check above also guards this division.
    m_frame = index % int(m_frames.size());
    m_contentImageView->setImage(m_frames.at(m_frame));
}

void QEVVoiceView::stopAnimation()
{
    m_animation->stop();
    m_contentImageView->setImage(m_state == Failed ? failedImage() : m_normalImage);
}

QPixmap QEVVoiceView::failedImage()
{
    return QEVImages::named(QStringLiteral("Msg_send_status_failed.png"));
}

void QEVVoiceView::togglePlayOrStop()
{
    switch (m_state) {
    case Playing:
        stopPlay();
        break;
    case Ready:
        startPlay();
        break;
    case Failed:
        // A tap after a failure fetches again and plays as soon as the file is there; a tap while
        // loading falls to the default and does nothing.
        fetch(true);
        break;
    default:
        break;
    }
}

void QEVVoiceView::startPlay()
{
    // Only Ready means the fetch has finished and the file can be expected in the cache.
    if (m_state != Ready)
        return;
    // Where the cache stored the fetched file.
    const QString path =
        FLAudioCache::cachePathForKey(FLAudioManager::cacheKeyForURL(m_soundURL));
    FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(
        path, this, QEVSetting::sharedSetting()->isSpeakerMode());
}

void QEVVoiceView::stopPlay()
{
    // The player may be busy with another view's voice, which this check leaves alone.
    if (m_state == Playing)
        FLAudioPlayer::sharePlayer()->stopPlay();
}

void QEVVoiceView::audioManagerDidFinishWithAudio(FLAudioManager*, const QByteArray&)
{
    // Ready has to come first, since startPlay refuses any other state. The exchange clears the
    // wish, so it counts for one fetch only.
    setState(Ready);
    if (std::exchange(m_playWhenFetched, false))
        startPlay();
}

void QEVVoiceView::audioManagerDidFailWithError(FLAudioManager*, const FLAudioError*)
{
    setState(Failed);
    // Bubbles fetch by themselves as they show: only the fetch a tap asked for is told.
    if (std::exchange(m_playWhenFetched, false))
        UtilsUI::showFailedWithMessage(QStringLiteral("语音下载失败，请稍后重试"));
}

void QEVVoiceView::didStartPlay()
{
    setState(Playing);
}

void QEVVoiceView::didFailPlay(Failure failure)
{
    // Only a message is shown: a view that was Ready stays so, and the next tap tries again.
    showPlayFailure(failure);
}

void QEVVoiceView::showPlayFailure(FLAudioPlayerDelegate::Failure failure)
{
    UtilsUI::showFailedWithMessage(failure == FLAudioPlayerDelegate::Failure::NoOutput
                                       ? QStringLiteral("没有可用的扬声器，无法播放")
                                       : QStringLiteral("这段语音无法播放"));
}

void QEVVoiceView::didStopPlay()
{
    // Through setState this ends the animation and restores the normal picture; the next tap plays
    // the stored file without a new fetch.
    setState(Ready);
}
