#pragma once

#include "ui/QEVViewController.h"

#include <QList>

#include <memory>

class QEVPageControl;
class QEVPagingScrollView;
class QEVPhotoView;
class QEVZoomingPageView;
struct QEVPhoto;

//! The full-screen viewer of pictures that are on screen as thumbnails. A screen builds the
//! items, sets them and the tapped one's index, and calls show(): the browser lays itself over
//! the key window as a child of the root screen, grows the tapped picture out of its thumbnail,
//! pages between the pictures with a dot for each, and on a single tap shrinks the picture back
//! into its thumbnail and goes. Callers keep no reference; the window owns the browser.
class QEVPhotoBrowserController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kFadeInMsec = 200;
    static constexpr int kShowPhotosDelayMsec = 250;
    static constexpr int kFadeOutMsec = 300;

    explicit QEVPhotoBrowserController(QWidget* parent = nullptr);
    ~QEVPhotoBrowserController() override;

    QList<std::shared_ptr<QEVPhoto>> photos() const { return m_photos; }
    //! Set before show(): the pager's size is taken once.
    void setPhotos(const QList<std::shared_ptr<QEVPhoto>>& photos);
    //! The item shown first; paging leaves it as it is.
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    //! Lays the browser over the key window; does nothing without items.
    void show();

    QEVPagingScrollView* scrollView() const { return m_scrollView; }
    QEVPageControl* pageControl();
    //! The page in view showing item `index`, or null.
    QEVPhotoView* photoViewAt(int index) const;

    //! The neighbours of a placed page whose pictures are fetched ahead: the one before and
    //! the one after, where there are such items.
    static QList<int> prefetchIndexes(int index, int count);

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QEVZoomingPageView* makePhotoView();
    void placePhotoView(QEVZoomingPageView* page, int index);
    void loadImageNearIndex(int index);
    void scrollViewDidScroll();
    void showPhotos();
    void updateFirstShow();
    void photoViewWillEndZoom();
    void photoViewDidEndZoom();

    QList<std::shared_ptr<QEVPhoto>> m_photos;
    int m_currentIndex = 0;
    QEVPagingScrollView* m_scrollView = nullptr;
    QEVPageControl* m_pageControl = nullptr;
    qreal m_backgroundAlpha = 1;
};
