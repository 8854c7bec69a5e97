/*
 * Keeps a pager of picture pages and the current index in step, in both directions. A subclass
 * sets the index and calls showCurrentPage(), which moves the pager; a scroll by the user moves
 * the index and calls currentPictureChanged(). m_trackScroll separates the two directions: it is
 * off until the first showCurrentPage() and while one runs. The pager is created in viewDidLoad(),
 * so the page methods need a loaded view.
 */
#include "screens/media/QEVPicturePagesController.h"

#include "screens/media/QEVImagePickerPhotoView.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"

#include <QPainter>
#include <QPointer>

QEVPicturePagesController::QEVPicturePagesController(QWidget* parent)
    : QEVViewController(parent)
{
}

QEVPicturePagesController::~QEVPicturePagesController() = default;

QEVImagePickerPhotoView* QEVPicturePagesController::photoViewAt(int index) const
{
    return m_scrollView ? static_cast<QEVImagePickerPhotoView*>(m_scrollView->visiblePage(index))
                        : nullptr;
}

void QEVPicturePagesController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    m_scrollView = new QEVPagingScrollView(this);
    m_scrollView->setPageFactory([this]() -> QEVZoomingPageView* {
        auto* page = new QEVImagePickerPhotoView();
        QPointer<QEVPicturePagesController> self = this;
        page->tapBlock = [self] {
            if (self)
                self->toggleChrome();
        };
        return page;
    });
    connect(m_scrollView, &QEVPagingScrollView::pagePlaced, this,
            [this](QEVZoomingPageView* page, int index) {
                if (index >= 0 && index < pictureCount())
                    placePicture(static_cast<QEVImagePickerPhotoView*>(page), index);
            });
    connect(m_scrollView, &QEVPagingScrollView::didScroll, this,
            &QEVPicturePagesController::scrollViewDidScroll);
}

void QEVPicturePagesController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // A resize can come before viewDidLoad() has created the pager.
    if (!m_scrollView)
        return;
    const int padding = int(kPagerPadding);
    // The pager sticks out by the padding on both sides. With a padding of 10, a 400 wide screen
    // gets a pager at x -10 that is 420 wide.
    m_scrollView->setGeometry(-padding, 0, width() + 2 * padding, height());
    layoutChrome();
    // Offsets are multiples of the pager's width, so a new width needs a new offset for the same
    // index.
    if (m_trackScroll)
        scrollToCurrentPage();
}

void QEVPicturePagesController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void QEVPicturePagesController::showCurrentPage()
{
    // Setting the count and jumping may both scroll; tracking them would overwrite m_currentIndex
    // before it is used.
    m_trackScroll = false;
    m_scrollView->setPageCount(pictureCount());
    scrollToCurrentPage();
    m_trackScroll = true;
}

void QEVPicturePagesController::reloadPages()
{
    showCurrentPage();
    for (QEVZoomingPageView* page : m_scrollView->visiblePages()) {
        const int index = QEVPagingScrollView::indexOf(page);
        if (index >= 0 && index < pictureCount())
            placePicture(static_cast<QEVImagePickerPhotoView*>(page), index);
    }
}

void QEVPicturePagesController::scrollToCurrentPage()
{
    m_scrollView->setContentOffset(QPointF(m_currentIndex * m_scrollView->width(), 0));
    m_scrollView->showPages();
}

void QEVPicturePagesController::scrollViewDidScroll()
{
    if (!m_trackScroll)
        return;
    const int page = pagerPageNumber(m_scrollView->contentOffset().x(), m_scrollView->width());
    if (page < 0 || page >= pictureCount())
        return;
    // Runs for each tracked scroll that gives a valid page, even an unchanged one, so
    // currentPictureChanged() must bear repeated calls.
    m_currentIndex = page;
    currentPictureChanged();
}
