#pragma once

#include "ui/QEVZoomingPageView.h"

#include <QPointer>

#include <functional>
#include <memory>

class QEVProgressHUD;
struct QEVPhoto;

//! One page of the photo browser: loads its item's full picture over the thumbnail's with a
//! pie of the progress, fits it, zooms up to 4×, closes into the thumbnail on a single tap and
//! offers to save the picture on a long press. It neither pans nor zooms while loading.
class QEVPhotoView : public QEVZoomingPageView {
    Q_OBJECT
public:
    static constexpr qreal kMaximumZoomScale = 4.0;
    static constexpr int kFrameAnimationMsec = 300;
    //! When a clipping thumbnail's snapshot replaces the shrinking picture.
    static constexpr int kSnapshotDelayMsec = 250;

    explicit QEVPhotoView(QWidget* parent = nullptr);
    ~QEVPhotoView() override;

    void prepareForReuse() override;

    std::shared_ptr<QEVPhoto> photo() const { return m_photo; }
    //! Shows the item; the same item again is shown afresh.
    void setPhoto(std::shared_ptr<QEVPhoto> photo);
    //! The pie while the picture loads and has reported progress, else null.
    QEVProgressHUD* hud() const;
    //! Fits the picture shown in the page; the item shown first grows out of its thumbnail.
    void adjustFrame();

Q_SIGNALS:
    //! The closing animation starts.
    void photoViewWillEndZoom(QEVPhotoView* view);
    //! The picture is back in its thumbnail: the browser goes.
    void photoViewDidEndZoom(QEVPhotoView* view);

protected:
    void handleSingleTap() override;
    //! A page resized with the window fits its picture to the new size.
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();
    void startLoadPhoto();
    void loadFinished(const QPixmap& picture);
    //! Keeps a loaded picture in the item while this page shows it.
    void keepInPhoto(const std::shared_ptr<QEVPhoto>& photo, const QPixmap& picture);
    void releaseLoadedPicture();
    void hideHud(bool animated);
    void toggleHide();
    void reset();
    void longPressBegan();
    void savePicture();
    QPixmap placeholder() const;
    //! The thumbnail's rectangle in this page's content, or an empty one at the window's corner.
    QRectF thumbnailFrame() const;
    void animateFrame(const QRectF& from, std::function<void()> done);

    std::shared_ptr<QEVPhoto> m_photo;
    //! The item whose picture this page loaded into it, and that picture.
    std::weak_ptr<QEVPhoto> m_loadedInto;
    qint64 m_loadedKey = 0;
    QPointer<QEVProgressHUD> m_hud;
    int m_loadGeneration = 0;
    int m_frameGeneration = 0;
    bool m_animatingFrame = false;
    bool m_closing = false;
    QRectF m_targetFrame;
};
