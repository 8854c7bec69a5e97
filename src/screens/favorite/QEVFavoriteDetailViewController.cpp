/*
 * Shows one favourite in a table with a single row and carries out what its bubble asks for. The
 * bubble view is made once, on first use, and outlives the table's cells: each new HostCell
 * borrows it and gives it back when destroyed. The view's signals are wired to the didSelect
 * methods, which push a web page, ask before a call or open the photo browser. When the picture
 * changes the layout, didRelayoutView reloads the table so that the row height is asked for again.
 */
#include "screens/favorite/QEVFavoriteDetailViewController.h"

#include "entity/QEVFavorite.h"
#include "screens/favorite/QEVFavoriteDetailView.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"
#include "voice/FLAudioPlayer.h"

namespace {

//! The one row: it shows the bubble view while it lives and hands it back to the screen when the
//! table lets it go, so a reload never destroys the view.
class HostCell final : public QEVTableViewCell {
public:
    HostCell(QWidget* hosted, QWidget* home)
        : m_hosted(hosted)
        , m_home(home)
    {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(QColor(247, 247, 247));
        setSeparatorInset(-1);
        // setParent() hides a widget, so the show() below is needed each time the view moves into
        // a new cell.
        hosted->setParent(contentView());
        hosted->move(0, 0);
        hosted->show();
    }
    ~HostCell() override
    {
        // Runs before the base destructor deletes the children, which is what saves the view. The
        // parent check matters on a reload: if a newer cell has already taken the view, the old
        // one must not pull it out again.
        if (m_hosted && m_home && m_hosted->parentWidget() == contentView()) {
            m_hosted->hide();
            m_hosted->setParent(m_home);
        }
    }

private:
    // Guarded pointers, since the view or the screen may be gone before the table drops the cell.
    QPointer<QWidget> m_hosted;
    QPointer<QWidget> m_home;
};

} // namespace

QEVFavoriteDetailViewController::QEVFavoriteDetailViewController(const QEVFavorite& favorite,
                                                                 QWidget* parent)
    : QEVTableViewController(parent)
    , m_favorite(std::make_shared<const QEVFavorite>(favorite))
{
    setTitle(QStringLiteral("收藏内容"));
}

QEVFavoriteDetailViewController::~QEVFavoriteDetailViewController()
{
    // The player is shared and would not stop merely because this screen's views are destroyed.
    FLAudioPlayer::sharePlayer()->stopPlay();
}

// Makes the view and its connections together, once. It starts hidden as a child of the screen and
// becomes visible when a HostCell takes it. Should the view be destroyed, the guarded pointer
// turns null and the next call makes a new one.
QEVFavoriteDetailView* QEVFavoriteDetailViewController::favoriteView()
{
    if (!m_favoriteView) {
        m_favoriteView = new QEVFavoriteDetailView(*m_favorite, this);
        m_favoriteView->hide();
        connect(m_favoriteView, &QEVFavoriteDetailView::didSelectLinkWithURL, this,
                [this](QEVFavoriteDetailView*, const QString& url) { didSelectLinkWithURL(url); });
        connect(m_favoriteView, &QEVFavoriteDetailView::didSelectNumberWithTel, this,
                [this](QEVFavoriteDetailView*, const QString& number) {
                    didSelectNumberWithTel(number);
                });
        connect(m_favoriteView, &QEVFavoriteDetailView::didSelectImageView, this,
                [this](QEVFavoriteDetailView*, QEVImageView* view) { didSelectImageView(view); });
        connect(m_favoriteView, &QEVFavoriteDetailView::didSelectShareURL, this,
                [this](QEVFavoriteDetailView*, const QString& url, bool hasUserInfo) {
                    didSelectShareURL(url, hasUserInfo);
                });
        connect(m_favoriteView, &QEVFavoriteDetailView::didRelayoutView, this,
                [this](QEVFavoriteDetailView*) { didRelayoutView(); });
    }
    return m_favoriteView;
}

// A screen 667 high gives a table of 667 − 108 = 559.
QRect QEVFavoriteDetailViewController::tableRect() const
{
    const QSize screen = QEVWindow::screenSize();
    return QRect(0, 0, screen.width(), screen.height() - 20 - 44 - 44);
}

QEVTableView* QEVFavoriteDetailViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(QEVTableView::kDefaultRowHeight);
        m_table->setGeometry(tableRect());
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->show();
    }
    return m_table;
}

void QEVFavoriteDetailViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
}

void QEVFavoriteDetailViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // The table follows the screen's size but never exceeds the height of tableRect: with a limit
    // of 559, a height of 500 gives 500 and 600 gives 559. A resize before the table exists is
    // skipped rather than creating it.
    if (m_table)
        m_table->setGeometry(QRect(0, 0, width(), qMin(height(), tableRect().height())));
}

int QEVFavoriteDetailViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return 1;
}

QEVTableViewCell* QEVFavoriteDetailViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                        const QEVIndexPath&)
{
    // A new cell for each request, not a reused one, because its constructor is what moves the
    // view in.
    return new HostCell(favoriteView(), this);
}

qreal QEVFavoriteDetailViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    // May be the first call to need the view, so it goes through favoriteView(), which makes it. A
    // favourite without a layout gives a row of height 0.
    return favoriteView()->height();
}

void QEVFavoriteDetailViewController::didSelectLinkWithURL(const QString& url)
{
    auto* browser = new QEVWebViewController(url);
    browser->setShowActionButton(false);
    pushWithBottomBarHidden(browser);
}

void QEVFavoriteDetailViewController::didSelectNumberWithTel(const QString& number)
{
    auto* sheet = new QEVActionSheet(QStringLiteral("拨打电话？"), QStringLiteral("取消"),
                                     QStringLiteral("呼叫%1").arg(number), {});
    // Index 0 is the call button; any other index does nothing. The number is captured by value,
    // so the handler does not depend on the caller's string.
    sheet->showInView(this, [number](int index) {
        if (index == 0)
            UtilsUI::callPhone(number);
    });
}

void QEVFavoriteDetailViewController::didSelectImageView(QEVImageView* imageView)
{
    // The content is read again from the stored favourite, as the signal brings only the image
    // view. Unreadable content or an empty address opens nothing.
    const FavoriteContent content = FavoriteContent::read(m_favorite->content);
    if (!content.valid || content.url.isEmpty())
        return;
    auto photo = std::make_shared<QEVPhoto>();
    photo->fromImageView = imageView;
    // imageAddresses gives a pair; the second one is opened here, and the view tapped goes along
    // as the picture's origin.
    photo->imageURL = QUrl(FavoriteContent::imageAddresses(content.url).second);
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos({photo});
    browser->show();
}

void QEVFavoriteDetailViewController::didSelectShareURL(const QString& url, bool hasUserInfo)
{
    pushWithBottomBarHidden(new QEVHandOffWebViewController(url, hasUserInfo));
}

void QEVFavoriteDetailViewController::didRelayoutView()
{
    // The reload asks for the height and the cell again; HostCell's hand-over lets the same bubble
    // view pass through it.
    if (m_table)
        m_table->reloadData();
}
