/*
 * Runs a full-screen pager over a list of photo items, from fade-in to its own deletion. show()
 * attaches the browser to the key window, loads the view and, after the backdrop has faded in,
 * asks the pager to show its pages. The pager calls back to make pages and to fill each placed one
 * with its item, which also prefetches the neighbours. A closing page reports twice: first the
 * backdrop fades out, then the browser removes itself. Items and index should be set before
 * show().
 */
#include "screens/media/QEVPhotoBrowserController.h"

#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoView.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVPageControl.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVWindow.h"

#include <QPainter>

QEVPhotoBrowserController::QEVPhotoBrowserController(QWidget* parent)
    : QEVViewController(parent)
{
    resize(QEVWindow::screenSize());
}

QEVPhotoBrowserController::~QEVPhotoBrowserController() = default;

// Of five items, index 0 gives 1, index 2 gives 1 and 3, and index 4 gives 3; a single item gives
// none.
QList<int> QEVPhotoBrowserController::prefetchIndexes(int index, int count)
{
    QList<int> indexes;
    if (index > 0 && index - 1 < count)
        indexes << index - 1;
    if (index >= 0 && index < count - 1)
        indexes << index + 1;
    return indexes;
}

// Created on first use, since setPhotos usually needs it before the view loads; it then takes over
// the count and index known so far.
QEVPageControl* QEVPhotoBrowserController::pageControl()
{
    if (!m_pageControl) {
        m_pageControl = new QEVPageControl(this);
        m_pageControl->setGeometry(0, height() - 40, width(), 20);
        m_pageControl->setHidesForSinglePage(true);
        m_pageControl->setNumberOfPages(int(m_photos.size()));
        m_pageControl->setCurrentPage(m_currentIndex);
    }
    return m_pageControl;
}

QEVPhotoView* QEVPhotoBrowserController::photoViewAt(int index) const
{
    // The cast holds because makePhotoView, the pager's page factory, creates nothing but
    // QEVPhotoView.
    return m_scrollView ? static_cast<QEVPhotoView*>(m_scrollView->visiblePage(index)) : nullptr;
}

void QEVPhotoBrowserController::updateFirstShow()
{
    // Marks at most one item, and none when the index lies outside the list.
    for (int i = 0; i < m_photos.size(); ++i)
        m_photos.at(i)->isFirstShow = i == m_currentIndex;
}

void QEVPhotoBrowserController::setPhotos(const QList<std::shared_ptr<QEVPhoto>>& photos)
{
    // Compares the shared pointers, not the pictures: a list of the same items in the same order
    // changes nothing.
    if (photos == m_photos)
        return;
    m_photos.clear();
    // Null items are dropped, so later code dereferences without checking. Indexes count the
    // remaining items, not those passed in.
    for (const std::shared_ptr<QEVPhoto>& photo : photos) {
        if (photo)
            m_photos << photo;
    }
    updateFirstShow();
    pageControl()->setNumberOfPages(int(m_photos.size()));
}

void QEVPhotoBrowserController::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    pageControl()->setCurrentPage(index);
    updateFirstShow();
    if (isViewLoaded() && m_scrollView) {
        m_scrollView->setContentOffset(QPointF(index * m_scrollView->width(), 0));
        showPhotos();
    }
}

void QEVPhotoBrowserController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    m_scrollView = new QEVPagingScrollView(this);
    // The pager sticks out by the padding on both sides, and its full width is one page step, so
    // offsets are multiplied by its width and not the browser's.
    m_scrollView->setGeometry(rect().adjusted(-int(kPagerPadding), 0, int(kPagerPadding), 0));
    // The factory and the connections come before the page count and offset, because setting those
    // can already place pages.
    m_scrollView->setPageFactory([this]() { return makePhotoView(); });
    connect(m_scrollView, &QEVPagingScrollView::pagePlaced, this,
            &QEVPhotoBrowserController::placePhotoView);
    connect(m_scrollView, &QEVPagingScrollView::didScroll, this,
            &QEVPhotoBrowserController::scrollViewDidScroll);
    m_scrollView->setPageCount(int(m_photos.size()));
    // Starting away from the first page places the pages there while the view loads.
    m_scrollView->setContentOffset(QPointF(m_scrollView->width() * m_currentIndex, 0));
    // The dots may have been created before the pager, which would then cover them.
    pageControl()->raise();
}

void QEVPhotoBrowserController::viewWillLayoutSubviews()
{
    if (m_scrollView)
        m_scrollView->setGeometry(rect().adjusted(-int(kPagerPadding), 0, int(kPagerPadding), 0));
    if (m_pageControl)
        m_pageControl->setGeometry(0, height() - 40, width(), 20);
}

void QEVPhotoBrowserController::show()
{
    if (m_photos.isEmpty())
        return;
    QEVWindow* window = QEVWindow::keyWindow();
    if (!window)
        return;
    // Qt hides a widget when its parent changes, hence the explicit show below.
    setParent(window);
    setGeometry(window->rect());
    setParentViewController(window->rootViewController());
    loadViewIfNeeded();
    m_backgroundAlpha = 0;
    QWidget::show();
    raise();
    // The callbacks run later and check this guarded pointer, as the browser may be gone by then.
    QPointer<QEVPhotoBrowserController> self = this;
    QEVAnimator::animate(this, kFadeInMsec, [self](qreal t) {
        if (self) {
            self->m_backgroundAlpha = t;
            self->update();
        }
    });
    // Comes 50 ms after the 200 ms fade has ended.
    QEVAnimator::after(this, kShowPhotosDelayMsec, [self]() {
        if (self)
            self->showPhotos();
    });
}

QEVZoomingPageView* QEVPhotoBrowserController::makePhotoView()
{
    auto* view = new QEVPhotoView();
    connect(view, &QEVPhotoView::photoViewWillEndZoom, this,
            &QEVPhotoBrowserController::photoViewWillEndZoom);
    connect(view, &QEVPhotoView::photoViewDidEndZoom, this,
            &QEVPhotoBrowserController::photoViewDidEndZoom);
    return view;
}

void QEVPhotoBrowserController::placePhotoView(QEVZoomingPageView* page, int index)
{
    // Guards the item lookup against a page index outside the list.
    if (index < 0 || index >= m_photos.size())
        return;
    static_cast<QEVPhotoView*>(page)->setPhoto(m_photos.at(index));
    loadImageNearIndex(index);
}

void QEVPhotoBrowserController::loadImageNearIndex(int index)
{
    // Paging on shows the neighbours from the cache.
    for (const int neighbour : prefetchIndexes(index, int(m_photos.size()))) {
        const QUrl url = m_photos.at(neighbour)->imageURL;
        // An item with only a local picture has no address to fetch.
        if (!url.isEmpty()) {
            QEVImageLoader::shared()->prefetch(
                url, QEVImageLoader::RetryFailed | QEVImageLoader::LowPriority);
        }
    }
}

void QEVPhotoBrowserController::showPhotos()
{
    if (m_scrollView)
        m_scrollView->showPages();
}

void QEVPhotoBrowserController::scrollViewDidScroll()
{
    // Only the dots follow the scrolling; m_currentIndex stays.
    pageControl()->setCurrentPage(
        pagerPageNumber(m_scrollView->contentOffset().x(), m_scrollView->width()));
}

// Fades the backdrop while the page shrinks its picture; the browser's end hangs on the page's
// second signal, not on this fade.
void QEVPhotoBrowserController::photoViewWillEndZoom()
{
    QPointer<QEVPhotoBrowserController> self = this;
    QEVAnimator::animate(this, kFadeOutMsec, [self](qreal t) {
        if (self) {
            self->m_backgroundAlpha = 1 - t;
            self->update();
        }
    });
}

void QEVPhotoBrowserController::photoViewDidEndZoom()
{
    setParentViewController(nullptr);
    hide();
    // The call comes from a signal of a page inside this browser, so deletion waits for the event
    // loop instead of destroying the sender while it is still emitting.
    deleteLater();
}

void QEVPhotoBrowserController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints only the backdrop, under the child widgets; halfway through a fade the alpha is
    // 127.5, rounded to 128.
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * m_backgroundAlpha))));
}
