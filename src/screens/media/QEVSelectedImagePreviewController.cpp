/*
 * Pages through a private copy of a list that is shared with the caller. The pages and the title
 * read m_images; a deletion changes the shared list first, copies it back into m_images, tells the
 * caller and only then rebuilds the pages. The navigation bar's fade is guarded by
 * m_chromeGeneration, so that only the latest fade has an effect.
 */
#include "screens/media/QEVSelectedImagePreviewController.h"

#include "screens/media/QEVImagePickerPhotoView.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QPointer>

QEVSelectedImagePreviewController::QEVSelectedImagePreviewController(QWidget* parent)
    : QEVPicturePagesController(parent)
    , m_selectedImages(std::make_shared<ImageList>())
{
}

QEVSelectedImagePreviewController::~QEVSelectedImagePreviewController() = default;

void QEVSelectedImagePreviewController::setSelectedImages(std::shared_ptr<ImageList> images)
{
    // The pointer is compared, not the pictures: passing the same list again does not refresh
    // m_images. A new list reaches the pager at the next showCurrentPage() or reloadPages().
    if (!images || images == m_selectedImages)
        return;
    m_selectedImages = std::move(images);
    m_images = *m_selectedImages;
}

void QEVSelectedImagePreviewController::viewDidLoad()
{
    QEVPicturePagesController::viewDidLoad();
    auto* deleteItem = QEVBarButtonItem::withImage(QStringLiteral("NavigationButtonDelete"),
                                                   QStringLiteral("NavigationButtonDeleteHL"), this);
    deleteItem->onTriggered(this, [this] { queryDelete(); });
    setNavigationRightItem(deleteItem);
    // The pager has only just been created, so the resize path is run by hand to give it its
    // geometry.
    resizeEvent(nullptr);
}

void QEVSelectedImagePreviewController::viewWillAppear(bool animated)
{
    QEVPicturePagesController::viewWillAppear(animated);
    showCurrentPage();
    updateHeaderView();
}

void QEVSelectedImagePreviewController::viewWillDisappear(bool animated)
{
    QEVPicturePagesController::viewWillDisappear(animated);
    // A bar faded out here would stay invisible over the screens below.
    ++m_chromeGeneration;
    // Raising the counter first makes the remaining frames of a running fade fail their check, so
    // none can lower the opacity after it is set to 1.
    m_hidenNavigationBar = false;
    setNavigationBarOpacity(1);
}

void QEVSelectedImagePreviewController::updateHeaderView()
{
    // The title counts from one: index 0 of 3 pictures shows "1/3". An invalid index leaves the
    // title as it was.
    if (isCurrentIndexValid())
        setTitle(QStringLiteral("%1/%2").arg(currentIndex() + 1).arg(m_images.size()));
}

void QEVSelectedImagePreviewController::placePicture(QEVImagePickerPhotoView* page, int index)
{
    page->setImage(m_images.at(index));
}

void QEVSelectedImagePreviewController::queryDelete()
{
    if (!isCurrentIndexValid())
        return;
    auto* sheet = new QEVActionSheet(QStringLiteral("要删除这张照片吗？"), QStringLiteral("取消"),
                                     QStringLiteral("删除"));
    QWidget* host = QEVWindow::keyWindow() ? static_cast<QWidget*>(QEVWindow::keyWindow()) : this;
    QPointer<QEVSelectedImagePreviewController> self = this;
    // The answer comes later, when the screen may be gone, hence the guarded pointer. Index 0 is
    // the delete button; other answers change nothing.
    sheet->showInView(host, [self](int index) {
        if (self && index == 0)
            self->toggleDelete();
    });
}

void QEVSelectedImagePreviewController::toggleDelete()
{
    // Checked against the shared list, since that is the one removed from and its owner can change
    // it too.
    if (currentIndex() < 0 || currentIndex() >= m_selectedImages->size())
        return;
    m_selectedImages->removeAt(currentIndex());
    m_images = *m_selectedImages;
    // The caller's block may destroy this screen, so the guard is taken before the call and tested
    // before members are touched again.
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
    setCurrentIndex(std::min(currentIndex(), int(m_images.size()) - 1));
    // The pictures after the deleted one moved down by one while the index may stay the same, so
    // the visible pages need new pictures, not just a scroll.
    reloadPages();
    updateHeaderView();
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
    // Each toggle takes a new number and frames of earlier fades stop at the comparison, so quick
    // taps do not set two opacities in turn. At t = 0.25 a hiding bar has opacity 0.75, a
    // returning one 0.25.
    const int generation = ++m_chromeGeneration;
    QPointer<QEVSelectedImagePreviewController> self = this;
    QEVAnimator::animate(this, kChromeFadeMsec, [self, generation, hide](qreal t) {
        if (self && generation == self->m_chromeGeneration)
            self->setNavigationBarOpacity(hide ? 1 - t : t);
    });
}
