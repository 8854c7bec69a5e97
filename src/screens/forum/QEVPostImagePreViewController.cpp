/*
 * Pages through a shared list of pictures and deletes from it in place, so the owner of the list
 * sees each removal at once. m_currentIndex is the one record of the position: scrolling updates
 * it, and showImages sets the pager, the dots and the title from it. Resizing and deleting both
 * end in showImages, which brings everything back in line with the list. After the last picture is
 * gone the screen goes back instead of showing an empty pager.
 */
#include "screens/forum/QEVPostImagePreViewController.h"

#include "ui/QEVActionSheet.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPageControl.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVZoomingPageView.h"
#include "ui/UtilsUI.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPageControlHeight = 20;
// Measured from the lower edge to the top of the control. At a height of 800 the dots take 770 to
// 790 and leave 10 below.
constexpr int kPageControlBottom = 30;

// A chosen picture fitted whole into its page. The pager places a page before the screen has its
// size, so the fit is made again whenever the page gets a new one.
class PostImagePage final : public QEVZoomingPageView {
public:
    // The page is created empty, and its picture comes later through placePage.
    PostImagePage()
        : QEVZoomingPageView(1.0)
    {
        imageView()->setContentMode(QEVImageView::ContentMode::AspectFit);
    }
    void setImage(const QImage& image)
    {
        imageView()->setImage(QPixmap::fromImage(image));
        fitToPage();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QEVZoomingPageView::resizeEvent(event);
        fitToPage();
    }

private:
    // Content and image frame both equal the page, so at the base scale there is nothing to
    // scroll. AspectFit then centres the picture inside that frame without cropping.
    void fitToPage()
    {
        setContentSize(size());
        setImageFrame(QRectF(QPointF(0, 0), size()));
    }
};

} // namespace

// The list starts as an empty one, not null, so the methods here can ask for its size before
// setImages is called.
QEVPostImagePreViewController::QEVPostImagePreViewController(QWidget* parent)
    : QEVViewController(parent)
    , m_images(std::make_shared<QList<QImage>>())
{
}

QEVPostImagePreViewController::~QEVPostImagePreViewController() = default;

// Keeping the index shows the picture that moved into the gap; only deleting the last one steps
// back. Index 1 with 3 left stays 1, index 2 with 2 left becomes 1, and none left gives 0.
qint64 QEVPostImagePreViewController::indexAfterDeletion(qint64 current, int remaining)
{
    return std::max<qint64>(0, std::min<qint64>(current, remaining - 1));
}

QEVBarButtonItem* QEVPostImagePreViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonDelete"),
                                            QStringLiteral("NavigationButtonDeleteHL"), this,
                                            [this] { deleteCurrentImage(); });
}

void QEVPostImagePreViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();

    m_scrollView = new QEVPagingScrollView(this);
    // placePage casts each page to PostImagePage, which holds only because this factory makes no
    // other kind.
    m_scrollView->setPageFactory([] { return new PostImagePage(); });
    connect(m_scrollView, &QEVPagingScrollView::pagePlaced, this,
            &QEVPostImagePreViewController::placePage);
    connect(m_scrollView, &QEVPagingScrollView::didScroll, this, [this] {
        const qreal w = m_scrollView->width();
        // Without a width the offset cannot be turned into a page, and with no pictures the clamp
        // below would have an upper bound of -1.
        if (w <= 0 || m_images->isEmpty())
            return;
        m_currentIndex = std::clamp<qint64>(pagerPageNumber(m_scrollView->contentOffset().x(), w),
                                            0, m_images->size() - 1);
        updateTitle();
    });
    m_pageControl = new QEVPageControl(this);
    m_pageControl->setHidesForSinglePage(true);
    m_pageControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scrollView->show();
    m_pageControl->show();
    showImages();
}

void QEVPostImagePreViewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void QEVPostImagePreViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // A resize may come before viewDidLoad has created the pager and the dots.
    if (!m_scrollView)
        return;
    m_scrollView->setGeometry(rect());
    m_pageControl->setGeometry(0, height() - kPageControlBottom, width(), kPageControlHeight);
    showImages();
}

void QEVPostImagePreViewController::placePage(QEVZoomingPageView* page, int index)
{
    if (index < 0 || index >= m_images->size())
        return;
    // A page is reused for other indexes, so its picture is set anew on each placing.
    static_cast<PostImagePage*>(page)->setImage(m_images->at(index));
}

// Brings the pager in line with the list and m_currentIndex, and can be called again at any time.
// It does nothing before the pager exists or when the list is empty.
void QEVPostImagePreViewController::showImages()
{
    if (!m_scrollView || m_images->isEmpty())
        return;
    m_pageControl->setNumberOfPages(int(m_images->size()));
    m_scrollView->setPageCount(int(m_images->size()));
    // The offset is in pixels, so it must be worked out again after a width change: index 2 is at
    // 800 on a width of 400, but at 1200 on 600.
    m_scrollView->setContentOffset(QPointF(m_currentIndex * m_scrollView->width(), 0));
    // Pages in view keep their picture until replaced: after a deletion they show others.
    for (QEVZoomingPageView* page : m_scrollView->visiblePages())
        placePage(page, QEVPagingScrollView::indexOf(page));
    m_scrollView->showPages();
    updateTitle();
}

void QEVPostImagePreViewController::updateTitle()
{
    // The title counts from 1, so index 1 of 3 pictures reads "2/3".
    setTitle(QStringLiteral("%1/%2").arg(m_currentIndex + 1).arg(m_images->size()));
    // didScroll is connected before the page control is created, hence the check.
    if (m_pageControl)
        m_pageControl->setCurrentPage(int(m_currentIndex));
}

void QEVPostImagePreViewController::deleteCurrentImage()
{
    auto* sheet = new QEVActionSheet(QStringLiteral("要删除这张照片吗？"), QStringLiteral("取消"),
                                     QStringLiteral("删除"));
    // The sheet answers later, and the screen may be gone by then. The guarded pointer turns the
    // answer into nothing in that case.
    QPointer<QEVPostImagePreViewController> self = this;
    sheet->showInView(this, [self, sheet](int index) {
        if (self && index == sheet->destructiveButtonIndex())
            self->removeCurrentImage();
    });
}

void QEVPostImagePreViewController::removeCurrentImage()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_images->size())
        return;
    const qint64 removed = m_currentIndex;
    m_images->removeAt(removed);
    // Sent after the removal, so a listener that reads the shared list finds the picture gone. It
    // also comes before the check for an empty list, so the last deletion is reported too.
    Q_EMIT deleteImageWithIndex(removed);
    if (m_images->isEmpty()) {
        goBack();
        return;
    }
    // The index must be brought back into range before showImages uses it for the offset and the
    // title.
    m_currentIndex = indexAfterDeletion(m_currentIndex, int(m_images->size()));
    showImages();
}
