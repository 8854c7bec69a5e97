#include "screens/media/QEVSelectedImagePreviewController.h"

#include "screens/media/QEVImagePickerPhotoView.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QPainter>
#include <QPointer>

QEVSelectedImagePreviewController::QEVSelectedImagePreviewController(QWidget* parent)
    : QEVViewController(parent)
    , m_selectedImages(std::make_shared<ImageList>())
{
}

QEVSelectedImagePreviewController::~QEVSelectedImagePreviewController() = default;

void QEVSelectedImagePreviewController::setSelectedImages(std::shared_ptr<ImageList> images)
{
    if (!images || images == m_selectedImages)
        return;
    m_selectedImages = std::move(images);
    m_images = *m_selectedImages;
}

void QEVSelectedImagePreviewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    auto* deleteItem = QEVBarButtonItem::withImage(QStringLiteral("NavigationButtonDelete"),
                                                   QStringLiteral("NavigationButtonDeleteHL"), this);
    deleteItem->onTriggered(this, [this] { queryDelete(); });
    setNavigationRightItem(deleteItem);

    m_scrollView = new QEVPagingScrollView(this);
    m_scrollView->setPageFactory([this] { return makePhotoView(); });
    connect(m_scrollView, &QEVPagingScrollView::pagePlaced, this,
            &QEVSelectedImagePreviewController::placePhotoView);
    connect(m_scrollView, &QEVPagingScrollView::didScroll, this,
            &QEVSelectedImagePreviewController::scrollViewDidScroll);
    resizeEvent(nullptr);
}

void QEVSelectedImagePreviewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (!m_scrollView)
        return;
    const int padding = int(kPagerPadding);
    m_scrollView->setGeometry(-padding, 0, width() + 2 * padding, height());
    if (m_trackScroll)
        updateScrollViewOffset();
}

void QEVSelectedImagePreviewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void QEVSelectedImagePreviewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    m_trackScroll = false;
    m_scrollView->setPageCount(int(m_images.size()));
    updateScrollViewOffset();
    updateHeaderView();
    m_trackScroll = true;
}

void QEVSelectedImagePreviewController::viewWillDisappear(bool animated)
{
    QEVViewController::viewWillDisappear(animated);
    // A bar faded out here would stay invisible over the screens below.
    ++m_chromeGeneration;
    m_hidenNavigationBar = false;
    setNavigationBarOpacity(1);
}

void QEVSelectedImagePreviewController::updateScrollViewOffset()
{
    m_scrollView->setContentOffset(QPointF(m_currentIndex * m_scrollView->width(), 0));
    m_scrollView->showPages();
}

void QEVSelectedImagePreviewController::updateHeaderView()
{
    if (m_currentIndex >= 0 && m_currentIndex < m_images.size())
        setTitle(QStringLiteral("%1/%2").arg(m_currentIndex + 1).arg(m_images.size()));
}

QEVZoomingPageView* QEVSelectedImagePreviewController::makePhotoView()
{
    auto* page = new QEVImagePickerPhotoView();
    QPointer<QEVSelectedImagePreviewController> self = this;
    page->tapBlock = [self] {
        if (self)
            self->toggleChrome();
    };
    return page;
}

void QEVSelectedImagePreviewController::placePhotoView(QEVZoomingPageView* page, int index)
{
    if (index >= 0 && index < m_images.size())
        static_cast<QEVImagePickerPhotoView*>(page)->setImage(m_images.at(index));
}

void QEVSelectedImagePreviewController::scrollViewDidScroll()
{
    if (!m_trackScroll)
        return;
    const int page = pagerPageNumber(m_scrollView->contentOffset().x(), m_scrollView->width());
    if (page < 0 || page >= m_images.size())
        return;
    m_currentIndex = page;
    updateHeaderView();
}

void QEVSelectedImagePreviewController::queryDelete()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_images.size())
        return;
    auto* sheet = new QEVActionSheet(QStringLiteral("要删除这张照片吗？"), QStringLiteral("取消"),
                                     QStringLiteral("删除"));
    QWidget* host = QEVWindow::keyWindow() ? static_cast<QWidget*>(QEVWindow::keyWindow()) : this;
    QPointer<QEVSelectedImagePreviewController> self = this;
    sheet->showInView(host, [self](int index) {
        if (self && index == 0)
            self->toggleDelete();
    });
}

void QEVSelectedImagePreviewController::toggleDelete()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_selectedImages->size())
        return;
    m_selectedImages->removeAt(m_currentIndex);
    m_images = *m_selectedImages;
    QPointer<QEVSelectedImagePreviewController> self = this;
    if (imageDidChangeBlock)
        imageDidChangeBlock();
    if (!self)
        return;
    if (m_images.isEmpty()) {
        if (QEVNavigationViewController* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    // Deleting the last page moves to the new last one rather than resting past the end.
    m_currentIndex = std::min(m_currentIndex, int(m_images.size()) - 1);
    reloadPhotoViews();
    updateHeaderView();
}

void QEVSelectedImagePreviewController::reloadPhotoViews()
{
    m_trackScroll = false;
    m_scrollView->setPageCount(int(m_images.size()));
    updateScrollViewOffset();
    // The pages in view keep their slots but their pictures moved along the list.
    for (QEVZoomingPageView* page : m_scrollView->visiblePages())
        placePhotoView(page, QEVPagingScrollView::indexOf(page));
    m_trackScroll = true;
}

void QEVSelectedImagePreviewController::setNavigationBarOpacity(qreal opacity)
{
    QEVNavigationViewController* navigation = navigationController();
    if (!navigation || !navigation->navigationBar())
        return;
    UtilsUI::setOpacity(navigation->navigationBar(), opacity);
}

void QEVSelectedImagePreviewController::toggleChrome()
{
    m_hidenNavigationBar = !m_hidenNavigationBar;
    const bool hide = m_hidenNavigationBar;
    const int generation = ++m_chromeGeneration;
    QPointer<QEVSelectedImagePreviewController> self = this;
    QEVAnimator::animate(this, kChromeFadeMsec, [self, generation, hide](qreal t) {
        if (self && generation == self->m_chromeGeneration)
            self->setNavigationBarOpacity(hide ? 1 - t : t);
    });
}
