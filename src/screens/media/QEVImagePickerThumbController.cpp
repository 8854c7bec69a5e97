/*
 * Shows an album as a grid of thumbnails, gathers the user's picks and hands them over when the
 * picker closes. Picks live in one shared list: the cells report ticks through checkedBlock to
 * checkWithIndex, the preview edits the same list, and cells and bar are filled from it again when
 * the grid reappears. Each appearance reloads the grid while hidden, then scrolls it to the end
 * after a short wait. Thumbnails arrive later through callbacks, so they are checked against the
 * picture the cell shows by then. finishSelect is the common end for the grid and the preview.
 */
#include "screens/media/QEVImagePickerThumbController.h"

#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerPreviewController.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QPainter>
#include <QPointer>

namespace {
// The grid waits this long after a reload before it scrolls to the newest picture.
constexpr int kScrollDelayMsec = 10;
} // namespace

// Grid ------------------------------------------------------------------------------------------

QEVImagePickerThumbController::QEVImagePickerThumbController(const QEVImagePickerAlbum& album,
    QWidget* parent)
    : QEVViewController(parent)
    , m_assets(album.assets)
    , m_selectedAssets(std::make_shared<QStringList>())
{
    setTitle(album.title);
}

QEVImagePickerThumbController::~QEVImagePickerThumbController() = default;

qreal QEVImagePickerThumbController::thumbSide(qreal screenWidth)
{
    // The 25 points are three gaps and two margins of 5. A width of 425 leaves 400, so each side
    // is 100.
    return (screenWidth - 25) * 0.25;
}

void QEVImagePickerThumbController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    // Both views are made before the layout below, since resizeEvent places the bar as soon as the
    // grid exists.
    collectionView();
    footerView();
    resizeEvent(nullptr);
}

QEVBarButtonItem* QEVImagePickerThumbController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("取消"), this, [this] { cancel(); });
}

QEVCollectionView* QEVImagePickerThumbController::collectionView()
{
    // Made on first use and kept, so later calls return the same grid with its data source and
    // delegate in place.
    if (!m_collectionView) {
        m_collectionView = new QEVCollectionView(this);
        QEVGridLayout::Metrics metrics;
        metrics.itemSize = QEVImagePickerThumbCell::sizeForCell();
        metrics.minimumLineSpacing = kSpacing;
        metrics.minimumInteritemSpacing = kSpacing;
        m_collectionView->setLayoutMetrics(metrics);
        m_collectionView->registerClass(QEVImagePickerThumbCell::reuseIdentifier(),
            [](const QString&) { return new QEVImagePickerThumbCell(); });
        m_collectionView->setDataSource(this);
        m_collectionView->setDelegate(this);
    }
    return m_collectionView;
}

QEVImagePickerBottomBar* QEVImagePickerThumbController::footerView()
{
    if (!m_footerView) {
        m_footerView = new QEVImagePickerBottomBar(this);
        m_footerView->setBackgroundColor(QColor(249, 249, 249));
        QPointer<QEVImagePickerThumbController> self = this;
        m_footerView->confirmBlock = [self] {
            if (self)
                self->finishSelect();
        };
        m_footerView->previewBlock = [self] {
            if (self)
                self->previewSelectedPhotos();
        };
    }
    return m_footerView;
}

void QEVImagePickerThumbController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (!m_collectionView)
        return;
    const int bar = QEVImagePickerBottomBar::kHeight;
    const int inset = int(kSpacing);
    // Four thumbnails a row at every width.
    QEVGridLayout::Metrics metrics = m_collectionView->layoutMetrics();
    // The metrics are set only when the item size really changed, so an ordinary resize does not
    // set the same layout again.
    if (metrics.itemSize != QEVImagePickerThumbCell::sizeForCell()) {
        metrics.itemSize = QEVImagePickerThumbCell::sizeForCell();
        m_collectionView->setLayoutMetrics(metrics);
    }
    // Clamped at zero for very small windows: a width of 8 less two insets of 5 would be -2.
    m_collectionView->setGeometry(inset, inset, qMax(0, width() - 2 * inset),
        qMax(0, height() - inset - 49));
    m_footerView->setGeometry(0, height() - bar, width(), bar);
    if (m_keepNewestInView)
        scrollToNewest();
}

void QEVImagePickerThumbController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void QEVImagePickerThumbController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    updateFooterView();
    updateContentView();
}

void QEVImagePickerThumbController::updateFooterView()
{
    footerView()->setCount(int(m_selectedAssets->size()));
}

void QEVImagePickerThumbController::updateContentView()
{
    // Kept hidden until it stands at the newest picture, so the oldest never flash by.
    m_keepNewestInView = false;
    m_collectionView->setVisible(false);
    m_collectionView->reloadData();
    // If the screen appears again within the wait, the earlier timer finds a newer number and
    // leaves the scroll to the later one.
    const int generation = ++m_appearGeneration;
    QPointer<QEVImagePickerThumbController> self = this;
    QEVAnimator::after(this, kScrollDelayMsec, [self, generation] {
        if (!self || generation != self->m_appearGeneration)
            return;
        // Shown first: a hidden grid has not laid itself out for its size yet, and its end
        // would be taken from the size before. Nothing is painted before the scroll below.
        self->m_collectionView->setVisible(true);
        self->m_keepNewestInView = true;
        self->scrollToNewest();
    });
}

void QEVImagePickerThumbController::scrollToNewest()
{
    // An invisible grid is skipped because its end is not yet known for the current size;
    // updateContentView shows it before calling here.
    if (m_assets.isEmpty() || !m_collectionView->isVisible())
        return;
    m_collectionView->setContentOffset(QPointF(0, m_collectionView->maxOffsetY()));
}

// Called for programmed scrolls as well. scrollToNewest aims exactly at maxOffsetY, so standing
// there keeps the flag, while stopping even slightly above the end clears it and later resizes
// leave the grid alone.
void QEVImagePickerThumbController::scrollViewDidScroll(QEVScrollView* scrollView)
{
    // A drag or the wheel took the grid away from its end: it stays where the user left it.
    if (scrollView->contentOffset().y() != scrollView->maxOffsetY())
        m_keepNewestInView = false;
}

int QEVImagePickerThumbController::numberOfItemsInSection(QEVCollectionView*, int)
{
    return int(m_assets.size());
}

QEVCollectionViewCell* QEVImagePickerThumbController::cellForItemAtIndexPath(
    QEVCollectionView* collectionView, const QEVIndexPath& indexPath)
{
    // The cast holds because the thumbnail cell is the one class registered with this grid.
    auto* cell = static_cast<QEVImagePickerThumbCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(
            QEVImagePickerThumbCell::reuseIdentifier(), indexPath));
    const QString& asset = m_assets.at(indexPath.row);
    // The offset is taken off again in checkedBlock: row 3 gets tag 1003, and a tick reporting
    // 1003 goes back to index 3.
    cell->setTag(indexPath.row + QEVImagePickerThumbCell::kTagOffset);
    cell->updateCellWithObj(asset);
    // Set from the list each time, since a reused cell comes back unticked and the preview may
    // have changed the picks meanwhile.
    cell->setChecked(m_selectedAssets->contains(asset));
    QPointer<QEVImagePickerThumbController> self = this;
    // The row comes from the tag passed at the time of the tick and is not captured, so the block
    // stays right when the cell is given another row.
    cell->checkedBlock = [self](int tag, bool checked) {
        if (self)
            self->checkWithIndex(tag - QEVImagePickerThumbCell::kTagOffset, checked);
    };
    return cell;
}

void QEVImagePickerThumbController::didSelectItemAtIndexPath(QEVCollectionView*,
    const QEVIndexPath& indexPath)
{
    previewPhotosWithIndex(indexPath.row);
}

void QEVImagePickerThumbController::checkWithIndex(int index, bool checked)
{
    // An index outside the album is ignored before the list is touched.
    if (index < 0 || index >= m_assets.size())
        return;
    const QString asset = m_assets.at(index);
    if (!QEVImagePickerController::togglePick(*m_selectedAssets, asset, checked, maxImageCount,
                                              seletedLimitBlock)) {
        // The cell shows the refused tick undone again.
        for (QEVCollectionViewCell* visible : m_collectionView->visibleCells()) {
            // Only cells on screen need correcting; others take their tick from the list when they
            // are next filled.
            auto* cell = static_cast<QEVImagePickerThumbCell*>(visible);
            if (cell->tag() == index + QEVImagePickerThumbCell::kTagOffset)
                cell->setChecked(false);
        }
    }
    updateFooterView();
}

void QEVImagePickerThumbController::pushPreview(const QStringList& assets, int index,
    bool withLimitBlock)
{
    QEVNavigationViewController* navigation = navigationController();
    // Checked before the preview is created, so nothing is left to free when there is no stack to
    // push on or nothing to show.
    if (!navigation || assets.isEmpty())
        return;
    auto* preview = new QEVImagePickerPreviewController();
    preview->setAssets(assets);
    // The pointer is handed over, not a copy, so ticks made in the preview are already in this
    // grid's list when the user returns or finishes from there.
    preview->setSelectedAssets(m_selectedAssets);
    preview->setMaxImageCount(maxImageCount);
    preview->setCurrentIndex(index);
    if (withLimitBlock)
        preview->seletedLimitBlock = seletedLimitBlock;
    QPointer<QEVImagePickerThumbController> self = this;
    preview->selectedFinishBlock = [self] {
        if (self)
            self->finishSelect();
    };
    navigation->pushViewController(preview, true);
}

void QEVImagePickerThumbController::previewPhotosWithIndex(int index)
{
    pushPreview(m_assets, index, true);
}

void QEVImagePickerThumbController::previewSelectedPhotos()
{
    // The pages are a copy of the picks as they are now, so unticking a picture in the preview
    // changes the list but does not pull its page away. No limit block is needed: the pages hold
    // only pictures already picked, so ticking them again cannot go beyond the earlier count.
    pushPreview(*m_selectedAssets, 0, false);
}

void QEVImagePickerThumbController::finishSelect()
{
    // This block wins over selectedFinishBlock when both are set, and skips reading and scaling.
    // Block and list are copied first, because the callback runs after the dismissal and must not
    // depend on this screen.
    if (pickedAssetsBlock) {
        const auto picked = pickedAssetsBlock;
        const QStringList assets = *m_selectedAssets;
        dismissViewController(true, [picked, assets] { picked(assets); });
        return;
    }
    // With no one to receive the pictures, the picker just closes and nothing is scaled.
    if (!selectedFinishBlock) {
        dismissViewController(true);
        return;
    }
    showWait();
    QPointer<QEVImagePickerThumbController> self = this;
    const QEVImagePickerController::SelectedFinishBlock finish = selectedFinishBlock;
    QEVImagePickerManager::defaultManager()->scaleImagesForAssets(*m_selectedAssets,
        minScaleAspectFillSize, scaleAspectFitSize, scale, this,
        [self, finish, picked = int(m_selectedAssets->size())](const QList<QImage>& images) {
            if (!self)
                return;
            self->hideWait();
            // Pictures whose files cannot be read are left out, and the parent hears so.
            const int leftOut = picked - int(images.size());
            // The block outlives the picker's screens: it runs once they are gone.
            self->dismissViewController(true, [finish, images, leftOut] {
                if (leftOut > 0)
                    UtilsUI::showAlert(QEVImagePickerStyle::leftOutText(leftOut));
                finish(images);
            });
        });
}

void QEVImagePickerThumbController::cancel()
{
    // Neither finishing block is called, so the caller receives no pictures.
    dismissViewController(true);
}

// Grid item -------------------------------------------------------------------------------------

QSizeF QEVImagePickerThumbCell::sizeForCell()
{
    // Taken from the screen's width and not the cell's, so the size is known before any cell
    // exists and is the same for the layout, the thumbnail request and the placeholder.
    const qreal side = QEVImagePickerThumbController::thumbSide(QEVWindow::screenSize().width());
    return QSizeF(side, side);
}

QEVImagePickerThumbCell::QEVImagePickerThumbCell(QWidget* parent)
    : QEVCollectionViewCell(reuseIdentifier(), parent)
    , m_imageView(new QEVImageView(contentView()))
    , m_checkedButton(new QEVImagePickerCheckButton(contentView()))
{
    m_imageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    connect(m_checkedButton, &QAbstractButton::clicked, this, [this] {
        // The cell only reports the button's state and does not know the limit; the controller
        // sets the tick back if it refuses the pick.
        if (checkedBlock)
            checkedBlock(m_tag, m_checkedButton->isSelected());
    });
}

void QEVImagePickerThumbCell::updateCellWithObj(const QString& asset)
{
    // The same picture already on show is kept, which spares a reload and a flicker when the grid
    // is refreshed. The placeholder of an unreadable file counts as a picture here, so that file
    // is not asked for again. With the image still empty, the request is made anew.
    if (asset == m_asset && !m_imageView->image().isNull())
        return;
    // Stored before the request, because the callback compares its own picture with this one.
    m_asset = asset;
    m_unreadable = false;
    m_imageView->setImage(QPixmap());
    QPointer<QEVImagePickerThumbCell> self = this;
    QEVImagePickerManager::defaultManager()->fetchThumbnailForAsset(asset, sizeForCell(), this,
        [self, asset](const QImage& image) {
            // A picture for what the cell showed before it was reused is not this one's.
            if (!self || self->m_asset != asset)
                return;
            self->m_unreadable = image.isNull();
            self->m_imageView->setImage(
                image.isNull()
                    ? QEVImagePickerStyle::unreadableThumbnail(sizeForCell().toSize())
                    : QPixmap::fromImage(image));
        });
}

bool QEVImagePickerThumbCell::isChecked() const
{
    return m_checkedButton->isSelected();
}

void QEVImagePickerThumbCell::setChecked(bool checked)
{
    m_checkedButton->setSelected(checked);
}

void QEVImagePickerThumbCell::prepareForReuse()
{
    QEVCollectionViewCell::prepareForReuse();
    // Only the tick is cleared. The picture and its asset stay, so updateCellWithObj can keep them
    // if the cell gets the same picture again.
    setChecked(false);
}

void QEVImagePickerThumbCell::resizeEvent(QResizeEvent* event)
{
    QEVCollectionViewCell::resizeEvent(event);
    const QRect content = contentView()->rect();
    m_imageView->setGeometry(content);
    // Pinned to the top right corner: in a cell 100 wide the button starts at 70 and is 30 wide.
    m_checkedButton->setGeometry(content.width() - kCheckSide, 0, kCheckSide, kCheckSide);
    // Kept above the thumbnail, which covers the whole cell and would otherwise hide the button
    // and take its clicks.
    m_checkedButton->raise();
}
