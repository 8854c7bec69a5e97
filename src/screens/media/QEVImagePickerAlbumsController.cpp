/*
 * Loads the picture albums, lists them and goes straight on to the grid of the fullest one.
 * Loading the view starts the fetch; its completion copies the manager's albums into m_albums,
 * reloads the table and pushes the grid. The table reads only that copy, so the rows do not depend
 * on what the manager later does with its own list. The settings given to presentFrom are copied
 * into this controller and from it into each grid it pushes. The album row used by the table is
 * implemented here too.
 */
#include "screens/media/QEVImagePickerAlbumsController.h"

#include "screens/media/QEVImageGroupCell.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVViewFactory.h"
#include "ui/UtilsUI.h"

#include <QLabel>

// Album list ------------------------------------------------------------------------------------

QEVImagePickerAlbumsController::QEVImagePickerAlbumsController(QWidget* parent)
    : QEVViewController(parent)
{
}

QEVImagePickerAlbumsController::~QEVImagePickerAlbumsController() = default;

void QEVImagePickerAlbumsController::presentFrom(QEVViewController* parent,
    const QEVImagePickerSettings& settings)
{
    // Tested before anything is created, so a null parent leaves no orphaned controller behind.
    if (!parent)
        return;
    auto* albums = new QEVImagePickerAlbumsController();
    // The cast selects the settings base class, so the assignment changes that part and leaves the
    // rest of the controller alone.
    static_cast<QEVImagePickerSettings&>(*albums) = settings;
    parent->presentViewController(new QEVNavigationViewController(albums), true);
}

// Counts of 3, 7, 7, 2 give 1: the 7 beats the 3, but the second 7 is not greater, so the earlier
// album keeps its place. When all albums are empty the result is 0, not -1.
int QEVImagePickerAlbumsController::firstAlbumIndex(const QList<int>& assetCounts)
{
    // With no albums the loop below does not run, so the -1 is never used as an index.
    int chosen = assetCounts.isEmpty() ? -1 : 0;
    for (int i = 1; i < assetCounts.size(); ++i) {
        if (assetCounts.at(i) > assetCounts.at(chosen))
            chosen = i;
    }
    return chosen;
}

void QEVImagePickerAlbumsController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    setTitle(QStringLiteral("照片"));
    table()->setGeometry(rect());
    prepareData();
}

void QEVImagePickerAlbumsController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

QEVBarButtonItem* QEVImagePickerAlbumsController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("取消"), this, [this] { cancel(); });
}

QEVTableView* QEVImagePickerAlbumsController::table()
{
    // The height and the cell class are set before the data source and delegate, so the table is
    // ready by the time it can ask for rows.
    if (!m_table) {
        m_table = QEVViewFactory::autoLayoutPlainTableView(this);
        m_table->setRowHeight(QEVImageGroupCell::heightForCell());
        m_table->registerClass(QEVImageGroupCell::reuseIdentifier(),
            [](const QString&) { return new QEVImageGroupCell(); });
        m_table->setDataSource(this);
        m_table->setDelegate(this);
    }
    return m_table;
}

void QEVImagePickerAlbumsController::prepareData()
{
    // The folders are read again at every opening: a folder gone with the one that held it, or
    // with its disk, is a change no watch reports, and its pictures must not be offered.
    QEVImagePickerManager* manager = QEVImagePickerManager::defaultManager();
    manager->dropAlbums();
    // Paired with hideWait() in the completion, which is the one place here that ends the waiting
    // display.
    showWait();
    manager->fetchAlbumsWithCompletion(this, [this] {
        hideWait();
        // The completion carries no albums, so they are taken from the shared manager.
        m_albums = QEVImagePickerManager::defaultManager()->albums();
        updateUI();
    });
}

void QEVImagePickerAlbumsController::updateUI()
{
    // The list is filled before the grid covers it, so it is ready when the user goes back.
    table()->reloadData();
    QList<int> counts;
    // The counts keep the order of m_albums, which lets the index found in them be used on
    // m_albums.
    for (const QEVImagePickerAlbum& album : std::as_const(m_albums))
        counts << int(album.assets.size());
    const int first = firstAlbumIndex(counts);
    // With no albums nothing is pushed and the user stays on the empty list.
    if (first >= 0)
        pushThumbPageWithAlbum(m_albums.at(first), false);
}

void QEVImagePickerAlbumsController::pushThumbPageWithAlbum(const QEVImagePickerAlbum& album,
    bool animated)
{
    QEVNavigationViewController* navigation = navigationController();
    if (!navigation)
        return;
    auto* thumbs = new QEVImagePickerThumbController(album);
    // Copied before the push, so the grid has its settings by the time it is shown.
    static_cast<QEVImagePickerSettings&>(*thumbs) = *this;
    navigation->pushViewController(thumbs, animated);
}

void QEVImagePickerAlbumsController::cancel()
{
    dismissViewController(true);
}

int QEVImagePickerAlbumsController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_albums.size());
}

QEVTableViewCell* QEVImagePickerAlbumsController::cellForRowAtIndexPath(QEVTableView* tableView,
    const QEVIndexPath& indexPath)
{
    // The cast relies on table() having registered this identifier with a factory that makes
    // QEVImageGroupCell.
    auto* cell = static_cast<QEVImageGroupCell*>(tableView->dequeueReusableCellWithIdentifier(
        QEVImageGroupCell::reuseIdentifier(), indexPath));
    // at() needs a valid row. The row count comes from the same list, so the table must be
    // reloaded whenever m_albums changes.
    cell->updateCellWithAlbum(m_albums.at(indexPath.row));
    return cell;
}

void QEVImagePickerAlbumsController::didSelectRowAtIndexPath(QEVTableView* tableView,
    const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside the list is ignored, since at() must not be given one.
    if (indexPath.row >= 0 && indexPath.row < m_albums.size())
        pushThumbPageWithAlbum(m_albums.at(indexPath.row), true);
}

// Album row -------------------------------------------------------------------------------------

QEVImageGroupCell::QEVImageGroupCell(QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier(), parent)
    , m_posterImageView(new QEVImageView(contentView()))
    , m_titleLabel(new QLabel(contentView()))
{
    setAccessoryType(Accessory::DisclosureIndicator);
    m_posterImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_titleLabel->setFont(QEVAppStyle::boldSystemFont(15));
    m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

void QEVImageGroupCell::updateCellWithAlbum(const QEVImagePickerAlbum& album)
{
    // The picture is held as a QImage and becomes a QPixmap only here, when a row shows it.
    m_posterImageView->setImage(QPixmap::fromImage(album.posterImage));
    m_titleLabel->setText(QStringLiteral("%1 (%2)").arg(album.title).arg(album.assets.size()));
}

void QEVImageGroupCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const QRect content = contentView()->rect();
    m_posterImageView->setGeometry(0, 0, kHeight, content.height());
    // The title starts at 65, so content 300 wide leaves it 235. Content narrower than 65 gives a
    // width of 0, not a negative one.
    const int left = kHeight + 10;
    m_titleLabel->setGeometry(left, 0, qMax(0, content.width() - left), content.height());
}
