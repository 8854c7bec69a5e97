#include "screens/media/QEVImagePickerPreviewController.h"

#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerHeaderBar.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerPhotoView.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/UtilsUI.h"

#include <QPainter>
#include <QPointer>

namespace {

const QColor kBarColor(0, 0, 0, 128);

} // namespace

// Page ------------------------------------------------------------------------------------------

QEVImagePickerPhotoView::QEVImagePickerPhotoView(QWidget* parent)
    : QEVZoomingPageView(kMaximumZoomScale, parent)
{
    imageView()->setContentMode(QEVImageView::ContentMode::ScaleToFill);
}

void QEVImagePickerPhotoView::setAsset(const QString& asset)
{
    m_asset = asset;
    imageView()->setImage(QPixmap());
    QPointer<QEVImagePickerPhotoView> self = this;
    QEVImagePickerManager::defaultManager()->fetchImageForAsset(asset, this,
        [self, asset](const QImage& image) {
            if (self && self->m_asset == asset)
                self->setImage(image);
        });
}

void QEVImagePickerPhotoView::setImage(const QImage& image)
{
    imageView()->setImage(QPixmap::fromImage(image));
    showImage();
}

void QEVImagePickerPhotoView::prepareForReuse()
{
    QEVImagePickerManager::defaultManager()->cancelRequest(this);
    m_asset.clear();
    imageView()->setImage(QPixmap());
}

void QEVImagePickerPhotoView::showImage()
{
    const QPixmap picture = imageView()->image();
    if (const std::optional<QEVZoomFit> fit =
            zoomFit(size(), picture.deviceIndependentSize(), kMaximumZoomScale))
        applyFit(*fit);
}

void QEVImagePickerPhotoView::resizeEvent(QResizeEvent* event)
{
    QEVZoomingPageView::resizeEvent(event);
    showImage();
}

void QEVImagePickerPhotoView::handleSingleTap()
{
    QEVZoomingPageView::handleSingleTap();
    if (tapBlock)
        tapBlock();
}

// Preview ---------------------------------------------------------------------------------------

QEVImagePickerPreviewController::QEVImagePickerPreviewController(QWidget* parent)
    : QEVViewController(parent)
    , m_selectedAssets(std::make_shared<QStringList>())
{
}

QEVImagePickerPreviewController::~QEVImagePickerPreviewController() = default;

void QEVImagePickerPreviewController::setSelectedAssets(std::shared_ptr<QStringList> selected)
{
    m_selectedAssets = selected ? std::move(selected) : std::make_shared<QStringList>();
}

QEVImagePickerPhotoView* QEVImagePickerPreviewController::photoViewAt(int index) const
{
    return m_scrollView ? static_cast<QEVImagePickerPhotoView*>(m_scrollView->visiblePage(index))
                        : nullptr;
}

void QEVImagePickerPreviewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();

    m_scrollView = new QEVPagingScrollView(this);
    m_scrollView->setPageFactory([this] { return makePhotoView(); });
    connect(m_scrollView, &QEVPagingScrollView::pagePlaced, this,
        &QEVImagePickerPreviewController::placePhotoView);
    connect(m_scrollView, &QEVPagingScrollView::didScroll, this,
        &QEVImagePickerPreviewController::scrollViewDidScroll);

    QPointer<QEVImagePickerPreviewController> self = this;
    m_headerView = new QEVImagePickerHeaderBar(this);
    m_headerView->setBackgroundColor(kBarColor);
    m_headerView->backBlock = [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    };
    m_headerView->checkBlock = [self](bool checked) {
        if (self)
            self->checkPhotoView(checked);
    };

    m_footerView = new QEVImagePickerBottomBar(this);
    m_footerView->setHidenPreview(true);
    m_footerView->setBackgroundColor(kBarColor);
    m_footerView->confirmBlock = [self] {
        if (self && self->selectedFinishBlock)
            self->selectedFinishBlock();
    };
    resizeEvent(nullptr);
}

void QEVImagePickerPreviewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (!m_scrollView)
        return;
    const int padding = int(kPagerPadding);
    m_scrollView->setGeometry(-padding, 0, width() + 2 * padding, height());
    m_headerView->setGeometry(0, 0, width(), QEVImagePickerHeaderBar::kHeight);
    const int bar = QEVImagePickerBottomBar::kHeight;
    m_footerView->setGeometry(0, height() - bar, width(), bar);
    if (m_trackScroll)
        updateScrollViewOffset();
}

void QEVImagePickerPreviewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void QEVImagePickerPreviewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    m_trackScroll = false;
    if (QEVNavigationViewController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    m_scrollView->setPageCount(int(m_assets.size()));
    // Straight to the current page, so the first page is not read on the way.
    updateScrollViewOffset();
    updateFooterView();
    updateHeaderView();
    m_trackScroll = true;
}

void QEVImagePickerPreviewController::viewWillDisappear(bool animated)
{
    QEVViewController::viewWillDisappear(animated);
    if (QEVNavigationViewController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void QEVImagePickerPreviewController::updateScrollViewOffset()
{
    m_scrollView->setContentOffset(QPointF(m_currentIndex * m_scrollView->width(), 0));
    m_scrollView->showPages();
}

QEVZoomingPageView* QEVImagePickerPreviewController::makePhotoView()
{
    auto* page = new QEVImagePickerPhotoView();
    QPointer<QEVImagePickerPreviewController> self = this;
    page->tapBlock = [self] {
        if (self)
            self->toggleChrome();
    };
    return page;
}

void QEVImagePickerPreviewController::placePhotoView(QEVZoomingPageView* page, int index)
{
    if (index >= 0 && index < m_assets.size())
        static_cast<QEVImagePickerPhotoView*>(page)->setAsset(m_assets.at(index));
}

void QEVImagePickerPreviewController::scrollViewDidScroll()
{
    if (!m_trackScroll)
        return;
    const int page = pagerPageNumber(m_scrollView->contentOffset().x(), m_scrollView->width());
    if (page < 0 || page >= m_assets.size())
        return;
    m_currentIndex = page;
    updateHeaderView();
}

void QEVImagePickerPreviewController::updateHeaderView()
{
    const bool ticked = m_currentIndex >= 0 && m_currentIndex < m_assets.size()
        && m_selectedAssets->contains(m_assets.at(m_currentIndex));
    m_headerView->setChecked(ticked);
}

void QEVImagePickerPreviewController::updateFooterView()
{
    m_footerView->setCount(int(m_selectedAssets->size()));
}

void QEVImagePickerPreviewController::checkPhotoView(bool checked)
{
    if (m_currentIndex < 0 || m_currentIndex >= m_assets.size())
        return;
    const QString asset = m_assets.at(m_currentIndex);
    if (checked) {
        if (m_selectedAssets->size() >= m_maxImageCount) {
            bool showAlert = true;
            if (seletedLimitBlock)
                seletedLimitBlock(m_maxImageCount, &showAlert);
            if (showAlert)
                showMaxAlertView();
        } else if (!m_selectedAssets->contains(asset)) {
            m_selectedAssets->append(asset);
        }
    } else {
        m_selectedAssets->removeAll(asset);
    }
    updateFooterView();
    updateHeaderView();
}

void QEVImagePickerPreviewController::showMaxAlertView()
{
    QEVImagePickerStyle::showMaxSeleteAlertWithCount(m_maxImageCount);
}

void QEVImagePickerPreviewController::setChromeOpacity(qreal opacity)
{
    UtilsUI::setOpacity(m_headerView, opacity);
    UtilsUI::setOpacity(m_footerView, opacity);
}

void QEVImagePickerPreviewController::toggleChrome()
{
    const int generation = ++m_chromeGeneration;
    QPointer<QEVImagePickerPreviewController> self = this;
    if (m_footerView->isHidden()) {
        m_headerView->show();
        m_footerView->show();
        QEVAnimator::animate(this, kChromeFadeMsec, [self, generation](qreal t) {
            if (self && generation == self->m_chromeGeneration)
                self->setChromeOpacity(t);
        });
        return;
    }
    QEVAnimator::animate(this, kChromeFadeMsec,
        [self, generation](qreal t) {
            if (self && generation == self->m_chromeGeneration)
                self->setChromeOpacity(1 - t);
        },
        [self, generation] {
            if (self && generation == self->m_chromeGeneration) {
                self->m_headerView->hide();
                self->m_footerView->hide();
            }
        });
}
