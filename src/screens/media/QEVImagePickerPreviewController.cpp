/*
 * Lays a tick bar and a count bar over full-screen picture pages and edits a pick list it shares
 * with the screen that opened it. That list alone decides what the bars show: a tick goes through
 * checkPhotoView into the list, and both bars are then refreshed from it. The pictures, list and
 * limit have to be set before the screen appears, because viewWillAppear reads them. Showing and
 * hiding the bars is a separate path, guarded by a counter.
 */
#include "screens/media/QEVImagePickerPreviewController.h"

#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerHeaderBar.h"
#include "screens/media/QEVImagePickerPhotoView.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QPointer>

namespace {

const QColor kBarColor(0, 0, 0, 128);

} // namespace

QEVImagePickerPreviewController::QEVImagePickerPreviewController(QWidget* parent)
    : QEVPicturePagesController(parent)
    , m_selectedAssets(std::make_shared<QStringList>())
{
}

QEVImagePickerPreviewController::~QEVImagePickerPreviewController() = default;

void QEVImagePickerPreviewController::setSelectedAssets(std::shared_ptr<QStringList> selected)
{
    // The pointer is never left null, since the bars read the list without checking; a null
    // argument gives an empty list of the screen's own.
    m_selectedAssets = selected ? std::move(selected) : std::make_shared<QStringList>();
}

void QEVImagePickerPreviewController::viewDidLoad()
{
    QEVPicturePagesController::viewDidLoad();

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
    // The bars have only just been made, so they are laid out by hand instead of waiting for the
    // next real resize.
    resizeEvent(nullptr);
}

void QEVImagePickerPreviewController::layoutChrome()
{
    m_headerView->setGeometry(0, 0, width(), QEVImagePickerHeaderBar::kHeight);
    const int bar = QEVImagePickerBottomBar::kHeight;
    m_footerView->setGeometry(0, height() - bar, width(), bar);
}

void QEVImagePickerPreviewController::viewWillAppear(bool animated)
{
    QEVPicturePagesController::viewWillAppear(animated);
    if (QEVNavigationViewController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    showCurrentPage();
    updateFooterView();
    updateHeaderView();
}

void QEVImagePickerPreviewController::viewWillDisappear(bool animated)
{
    QEVPicturePagesController::viewWillDisappear(animated);
    if (QEVNavigationViewController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void QEVImagePickerPreviewController::placePicture(QEVImagePickerPhotoView* page, int index)
{
    page->setAsset(m_assets.at(index));
}

void QEVImagePickerPreviewController::updateHeaderView()
{
    // With no valid page the tick shows as off, and the list is not asked.
    const bool ticked =
        isCurrentIndexValid() && m_selectedAssets->contains(m_assets.at(currentIndex()));
    m_headerView->setChecked(ticked);
}

void QEVImagePickerPreviewController::updateFooterView()
{
    m_footerView->setCount(int(m_selectedAssets->size()));
}

void QEVImagePickerPreviewController::checkPhotoView(bool checked)
{
    if (!isCurrentIndexValid())
        return;
    const QString asset = m_assets.at(currentIndex());
    // The pick can be refused at the limit, so the result is not assumed: updateHeaderView below
    // takes the tick back from the list, which undoes a refused one on screen.
    QEVImagePickerController::togglePick(*m_selectedAssets, asset, checked, m_maxImageCount,
                                         seletedLimitBlock);
    updateFooterView();
    updateHeaderView();
}

void QEVImagePickerPreviewController::setChromeOpacity(qreal opacity)
{
    UtilsUI::setOpacity(m_headerView, opacity);
    UtilsUI::setOpacity(m_footerView, opacity);
}

void QEVImagePickerPreviewController::toggleChrome()
{
    // Each tap makes the callbacks of earlier fades stale. If a fade-in started as 3 and a tap
    // raises the counter to 4, the steps still carrying 3 do nothing and cannot fight the new
    // fade.
    const int generation = ++m_chromeGeneration;
    QPointer<QEVImagePickerPreviewController> self = this;
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false whenever
    // a parent is not shown.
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
            // The bars are hidden only once faded out, so that they stop taking taps and the next
            // call sees them as hidden. A stale fade must not get here, or it would hide bars just
            // brought back.
            if (self && generation == self->m_chromeGeneration) {
                self->m_headerView->hide();
                self->m_footerView->hide();
            }
        });
}
