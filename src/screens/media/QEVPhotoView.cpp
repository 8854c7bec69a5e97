#include "screens/media/QEVPhotoView.h"

#include "foundation/platform/QEVAlbumSaver.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/media/QEVPhoto.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVWindow.h"

#include <QResizeEvent>

namespace {

QRectF lerp(const QRectF& from, const QRectF& to, qreal t)
{
    return QRectF(from.topLeft() + (to.topLeft() - from.topLeft()) * t,
                  from.size() + (to.size() - from.size()) * t);
}

} // namespace

QEVPhotoView::QEVPhotoView(QWidget* parent)
    : QEVZoomingPageView(kMaximumZoomScale, parent)
{
    auto* longPress = new QEVLongPressRecognizer(this);
    connect(longPress, &QEVLongPressRecognizer::pressBegan, this, &QEVPhotoView::longPressBegan);
}

// The image view's pending load ends with it (the loader watches its owners).
QEVPhotoView::~QEVPhotoView()
{
    releaseLoadedPicture();
}

void QEVPhotoView::prepareForReuse()
{
    releaseLoadedPicture();
}

void QEVPhotoView::keepInPhoto(const std::shared_ptr<QEVPhoto>& photo, const QPixmap& picture)
{
    photo->image = picture;
    if (!picture.isNull()) {
        m_loadedInto = photo;
        m_loadedKey = picture.cacheKey();
    }
}

void QEVPhotoView::releaseLoadedPicture()
{
    // A loaded picture stays in its item only while a page shows it: a browser over many large
    // pictures would otherwise hold all of them. The loader's caches serve the next showing.
    const std::shared_ptr<QEVPhoto> photo = m_loadedInto.lock();
    if (photo && !photo->image.isNull() && photo->image.cacheKey() == m_loadedKey)
        photo->image = QPixmap();
    m_loadedInto.reset();
    m_loadedKey = 0;
}

QEVProgressHUD* QEVPhotoView::hud() const
{
    return m_hud && !m_hud->isRemoving() ? m_hud.data() : nullptr;
}

QPixmap QEVPhotoView::placeholder() const
{
    return m_photo && m_photo->fromImageView ? m_photo->fromImageView->image() : QPixmap();
}

QRectF QEVPhotoView::thumbnailFrame() const
{
    QEVImageView* thumbnail = m_photo ? m_photo->fromImageView.data() : nullptr;
    if (!thumbnail)
        return QRectF(mapFromGlobal(window()->mapToGlobal(QPointF())) + contentOffset(), QSizeF());
    const QPointF topLeft = mapFromGlobal(thumbnail->mapToGlobal(QPointF()));
    return QRectF(topLeft + contentOffset(), QSizeF(thumbnail->size()));
}

void QEVPhotoView::setPhoto(std::shared_ptr<QEVPhoto> photo)
{
    if (photo != m_loadedInto.lock())
        releaseLoadedPicture();
    m_photo = std::move(photo);
    showImage();
}

void QEVPhotoView::showImage()
{
    ++m_loadGeneration;
    hideHud(false);
    m_closing = false;
    imageView()->setContentMode(QEVImageView::ContentMode::AspectFill);
    if (!m_photo)
        return;
    if (m_photo->isFirstShow && m_photo->image.isNull()) {
        // While the picture grows out of its thumbnail it already loads; the growth's end
        // takes the load over with its progress.
        QPointer<QEVPhotoView> self = this;
        const std::shared_ptr<QEVPhoto> photo = m_photo;
        const int generation = m_loadGeneration;
        QEVImageLoader::Request request;
        request.completed = [self, photo, generation](const QPixmap& picture) {
            if (!self || self->m_photo != photo || self->m_loadGeneration != generation)
                return;
            self->keepInPhoto(photo, picture);
            self->adjustFrame();
            // No growth could start without a picture to grow (the thumbnail went, or had none
            // yet): the page loads as any other, and a failure says so.
            if (photo->isFirstShow && picture.isNull()) {
                photo->isFirstShow = false;
                self->startLoadPhoto();
            }
        };
        QEVImageLoader::shared()->setImage(imageView(), m_photo->imageURL, placeholder(),
                                           std::move(request));
    } else {
        startLoadPhoto();
    }
    adjustFrame();
}

void QEVPhotoView::startLoadPhoto()
{
    if (!m_photo)
        return;
    QEVImageLoader* loader = QEVImageLoader::shared();
    if (!m_photo->image.isNull()) {
        loader->cancel(imageView());
        setScrollEnabled(true);
        imageView()->setImage(m_photo->image);
        return;
    }
    setScrollEnabled(false);
    const int generation = ++m_loadGeneration;
    QPointer<QEVPhotoView> self = this;
    const std::shared_ptr<QEVPhoto> photo = m_photo;
    const auto current = [self, photo, generation]() {
        return self && self->m_photo == photo && self->m_loadGeneration == generation;
    };
    QEVImageLoader::Request request;
    request.options = QEVImageLoader::RetryFailed | QEVImageLoader::LowPriority;
    request.progress = [self, current](qint64 received, qint64 expected) {
        if (!current())
            return;
        if (!self->hud())
            self->m_hud = QEVProgressHUD::showPie(self, QStringLiteral("加载中..."));
        if (expected > 0)
            self->m_hud->setProgress(qreal(received) / qreal(expected));
    };
    request.completed = [self, current](const QPixmap& picture) {
        if (current())
            self->loadFinished(picture);
    };
    loader->setImage(imageView(), m_photo->imageURL, placeholder(), std::move(request));
}

void QEVPhotoView::loadFinished(const QPixmap& picture)
{
    if (m_closing)
        return; // this showing is over; the loader keeps the picture for the next

    if (!picture.isNull()) {
        setScrollEnabled(true);
        keepInPhoto(m_photo, picture);
        hideHud(true);
    } else {
        // The page keeps the thumbnail's picture and stays still; placing it again retries.
        hideHud(false);
        QEVProgressHUD::showNote(this, QStringLiteral("HUD_error.png"),
                                 QStringLiteral("加载图片失败"), false);
    }
    adjustFrame();
}

void QEVPhotoView::resizeEvent(QResizeEvent* event)
{
    QEVZoomingPageView::resizeEvent(event);
    const QSize before = event->oldSize();
    if (!m_targetFrame.isEmpty() && !m_animatingFrame && before.isValid() && before != size())
        adjustFrame();
}

void QEVPhotoView::hideHud(bool animated)
{
    if (m_hud)
        m_hud->hide(animated);
    m_hud = nullptr;
}

void QEVPhotoView::adjustFrame()
{
    if (m_closing)
        return; // the picture is on its way into the thumbnail
    const QPixmap picture = imageView()->image();
    const std::optional<QEVZoomFit> fit =
        zoomFit(size(), picture.deviceIndependentSize(), kMaximumZoomScale);
    if (!fit)
        return;
    const QRectF current = imageFrame();
    applyFit(*fit);
    m_targetFrame = fit->frame;
    if (m_animatingFrame) {
        setImageFrame(current); // the growth under way ends at the new target
        return;
    }
    if (!m_photo || !m_photo->isFirstShow)
        return;
    m_photo->isFirstShow = false;
    const QRectF start = m_photo->fromImageView ? thumbnailFrame() : current;
    QPointer<QEVPhotoView> self = this;
    animateFrame(start, [self]() {
        if (self)
            self->startLoadPhoto();
    });
}

void QEVPhotoView::animateFrame(const QRectF& from, std::function<void()> done)
{
    setImageFrame(from);
    m_animatingFrame = true;
    const int generation = ++m_frameGeneration;
    QPointer<QEVPhotoView> self = this;
    QEVAnimator::animate(
        this, kFrameAnimationMsec,
        [self, from, generation](qreal t) {
            if (self && self->m_frameGeneration == generation)
                self->setImageFrame(lerp(from, self->m_targetFrame, t));
        },
        [self, generation, done = std::move(done)]() {
            if (!self || self->m_frameGeneration != generation)
                return;
            self->m_animatingFrame = false;
            if (done)
                done();
        });
}

void QEVPhotoView::handleSingleTap()
{
    QEVZoomingPageView::handleSingleTap();
    toggleHide();
}

void QEVPhotoView::toggleHide()
{
    if (m_closing)
        return;
    m_closing = true;
    setContentOffset(QPointF());
    Q_EMIT photoViewWillEndZoom(this);
    QEVImageView* thumbnail = m_photo ? m_photo->fromImageView.data() : nullptr;
    // A cropped thumbnail: the picture ends looking like it.
    if (thumbnail && thumbnail->contentMode() == QEVImageView::ContentMode::AspectFill) {
        QPointer<QEVPhotoView> self = this;
        QEVAnimator::after(this, kSnapshotDelayMsec, [self]() {
            if (self)
                self->reset();
        });
    }
    m_targetFrame = thumbnail ? thumbnailFrame() : QRectF();
    QPointer<QEVPhotoView> self = this;
    animateFrame(imageFrame(), [self]() {
        if (self)
            Q_EMIT self->photoViewDidEndZoom(self);
    });
}

void QEVPhotoView::reset()
{
    QEVImageView* thumbnail = m_photo ? m_photo->fromImageView.data() : nullptr;
    if (!thumbnail)
        return;
    QPixmap snapshot(thumbnail->size() * QEVWindow::screenScale());
    snapshot.setDevicePixelRatio(QEVWindow::screenScale());
    snapshot.fill(Qt::black);
    thumbnail->render(&snapshot);
    imageView()->setImage(snapshot);
    imageView()->setContentMode(QEVImageView::ContentMode::ScaleToFill);
}

void QEVPhotoView::longPressBegan()
{
    auto* sheet = new QEVActionSheet(QStringLiteral("保存图片"), QStringLiteral("取消"), QString(),
                                     {QStringLiteral("确定")});
    QPointer<QEVPhotoView> self = this;
    sheet->showInView(this, [self](int index) {
        if (self && index == 0)
            self->savePicture();
    });
}

void QEVPhotoView::savePicture()
{
    // Only the item's own picture is saved: until it has loaded (or when its load failed) the
    // page shows the thumbnail's placeholder, which is no photo of the parent's.
    const QPixmap loaded = m_photo ? m_photo->image : QPixmap();
    if (loaded.isNull()) {
        QEVProgressHUD::showNote(this, QStringLiteral("HUD_error.png"),
                                 QStringLiteral("图片未加载，无法保存"), false);
        return;
    }
    // The note tells what happened to the file: success only once it is written.
    QString error;
    if (QEVPlatform::albumSaver()->saveImage(loaded.toImage(), &error).isEmpty()) {
        QEVProgressHUD::showNote(this, QStringLiteral("HUD_error.png"),
                                 QStringLiteral("保存失败"), false);
        return;
    }
    QEVProgressHUD::showNote(this, QStringLiteral("HUD_success.png"),
                             QStringLiteral("已保存到手机相册"), false);
}
