/*
 * Lets the user tick contacts, lists the ticked ones and moves on to a chat on confirmation. The
 * tick is the checked flag on the contact object itself; m_selectedContacts and the count in the
 * footer are derived from those flags. A tap flips one flag and adjusts the list, while filing the
 * contacts into sections clears flags and so needs a full recount. The footer opens a pop-up over
 * a dimmed layer, where chosen contacts can be taken out again. Choosing a class replaces the list
 * shown, and search works within it.
 */
#include "screens/contacts/QEVMessageMultiSelectContactUserViewController.h"

#include "entity/QEVContactParent.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVPickerSections.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVMessageSelectedContactsFooterPopViewController.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVSignView.h"
#include "ui/QEVStretchImageView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int kAnimationMsec = 300;
// The highest y the pop-up may reach in its layer. It equals the 20 + 44 that tableRect takes off
// the screen height, so change them together.
constexpr int kNavigationBottom = 64;

QEVContactDataHandler* book()
{
    return QEVContactDataHandler::handler();
}

//! The dimming view of the pop-up's layer: black at the alpha it is given, a tap hides the
//! pop-up.
class AlphaView : public QWidget {
public:
    AlphaView(QWidget* parent, std::function<void()> tapped)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    {
        // With this attribute Qt paints the background given in the style sheet, which setAlpha
        // rewrites on each call.
        setAttribute(Qt::WA_StyledBackground);
        setAlpha(0);
    }
    void setAlpha(qreal alpha)
    {
        // The exact value is kept beside the rounded one in the style sheet, so that a fade-out
        // can start from it. An alpha of 0.5 is written as 128 of 255.
        m_alpha = alpha;
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, %1);").arg(qRound(alpha * 255)));
    }
    qreal alpha() const { return m_alpha; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // The check drops such a tap, and an empty callback is skipped.
        if (rect().contains(event->position().toPoint()) && m_tapped)
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
    qreal m_alpha = 0;
};

} // namespace

QEVMessageMultiSelectContactUserViewController::QEVMessageMultiSelectContactUserViewController(
    QWidget* parent)
    : QEVContactPickerViewController(parent)
    , m_groupName(QStringLiteral("全部联系人"))
    , m_sectionIndex(QEVContactsViewController::sectionIndex())
    , m_selectedContacts(std::make_shared<QList<QEVContactUserPtr>>())
{
    // Only the contacts are set here; their sections come from the build started in viewDidLoad.
    m_list.setContacts(book()->contacts());
}

QEVMessageMultiSelectContactUserViewController::~QEVMessageMultiSelectContactUserViewController()
{
    // The layer lives in the window, not under this screen.
    if (m_modalBgView)
        m_modalBgView->deleteLater();
}

// Files the contacts at once and returns the sections, for a list of one class. It passes the same
// empty argument and '#' as the background build in viewDidLoad; keep the two alike, or the whole
// address book and a class would be filed by different rules.
QList<QEVContactSection>
QEVMessageMultiSelectContactUserViewController::buildSections(const QList<QEVContactUserPtr>& contacts)
{
    return QEVPickerSections::build(QEVPickerSections::snapshotOf(contacts), {}, QLatin1Char('#'));
}

// Makes one line for each class entry. An entry with exactly one hyphen shows what follows it, so
// "12-Blue" gives "Blue"; "Blue" and "1-2-Blue" split into one and three parts and stay whole. No
// entries give an empty string.
QString QEVMessageMultiSelectContactUserViewController::classLines(const QEVContactParent& parent)
{
    QStringList lines;
    for (const QString& entry : parent.childClassInfo) {
        const QStringList parts = entry.split(QLatin1Char('-'));
        lines << (parts.size() == 2 ? parts.at(1) : entry);
    }
    return lines.join(QLatin1Char('\n'));
}

void QEVMessageMultiSelectContactUserViewController::showContactInRow(
    QEVContactTitleSignSelectCell* cell, const QEVContactUser& contact)
{
    // The default picture is handed over together with the address, so the call has an image to
    // fall back on.
    QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                       Utils::smallAvatarURLFromURLString(contact.avatarAdress),
                                       QEVImages::named(QStringLiteral("Avatar_default_small")));
    cell->nameLabel()->setText(contact.displayName());
    // A parent shows its class lines where other contacts show their signature. The cast gives
    // null for a contact of another type.
    const auto* parent = dynamic_cast<const QEVContactParent*>(&contact);
    cell->signView()->setText(parent ? classLines(*parent) : contact.signature);
    cell->setIsChecked(contact.checked);
}

QEVMessageSelectedContactsFooterPopViewController*
QEVMessageMultiSelectContactUserViewController::footerPopViewController() const
{
    return m_footerPopViewController;
}

// The area above the footer, with its origin at this screen's top. The footer's position is worked
// out from this rectangle, so a change here moves both.
QRect QEVMessageMultiSelectContactUserViewController::tableRect() const
{
    const QSize screen = QEVWindow::screenSize();
    return QRect(0, 0, screen.width(), screen.height() - 20 - 44 - kFooterHeight);
}

// Built on first use with the search bar as its header. The cell class registered here must match
// the one viewDidLoad registers for the search results, since cellForRowAtIndexPath casts the
// cells of both tables to it.
QEVTableView* QEVMessageMultiSelectContactUserViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setGeometry(tableRect());
        m_table->setTableHeaderView(searchBar());
        m_table->registerClass(
            QString::fromLatin1(QEVContactTitleSignSelectCell::kReuseIdentifier),
            [](const QString& id) { return new QEVContactTitleSignSelectCell(id); });
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

QEVSearchBar* QEVMessageMultiSelectContactUserViewController::searchBar()
{
    if (!m_searchBar) {
        m_searchBar = new QEVSearchBar(this);
        m_searchBar->resize(QEVWindow::screenSize().width(), QEVSearchBar::kHeight);
    }
    return m_searchBar;
}

QEVSelectGroupPopViewController* QEVMessageMultiSelectContactUserViewController::selectPopViewController()
{
    if (!m_selectPopViewController) {
        m_selectPopViewController = new QEVSelectGroupPopViewController(1, this);
        // The classes are read once, when the pop-down is first made; later calls return the same
        // pop-down with the same groups.
        m_groupArray = book()->classes();
        m_selectPopViewController->setGroups(m_groupArray);
        connect(m_selectPopViewController, &QEVSelectGroupPopViewController::updateUIWithSelectedGroup,
                this, &QEVMessageMultiSelectContactUserViewController::updateUIWithSelectedGroup);
    }
    return m_selectPopViewController;
}

// Made without a parent, so it belongs to nobody until rightBarButtonItem puts it into its holder.
QLabel* QEVMessageMultiSelectContactUserViewController::selectedGroupLabel()
{
    if (!m_selectedGroupLabel) {
        m_selectedGroupLabel = new QLabel(m_groupName);
        const QFont font = QEVAppStyle::boldSystemFont(8);
        m_selectedGroupLabel->setFont(font);
        QPalette palette = m_selectedGroupLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_selectedGroupLabel->setPalette(palette);
        m_selectedGroupLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Measured once, for the first caption.
        const QSizeF size = qev_sizeWithFont(m_groupName, font, QSizeF(40, 1000));
        m_selectedGroupLabel->setGeometry(0, 27, int(std::ceil(size.width())),
                                          int(std::ceil(size.height())));
        m_selectedGroupLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return m_selectedGroupLabel;
}

QEVBarButtonItem* QEVMessageMultiSelectContactUserViewController::leftBarButtonItem()
{
    // The callback may run after this screen is gone; the QPointer is null by then and the tap
    // does nothing.
    QPointer<QEVMessageMultiSelectContactUserViewController> self = this;
    return UtilsUI::backItemWith(this, [self]() {
        if (self)
            self->leftbarButtonClicked();
    });
}

QEVBarButtonItem* QEVMessageMultiSelectContactUserViewController::rightBarButtonItem()
{
    // Kept by this screen; the bar borrows it while the screen is on top.
    auto* holder = new QWidget(this);
    // The holder is a child of this screen, so without this it would appear inside the screen
    // along with the other children.
    holder->hide();
    holder->setFixedSize(70, 44);
    auto* button = new QEVButton(holder);
    // The caption is measured against a width of 40 from x 0, so the button starts at 40, and its
    // 30 fill the holder's 70.
    button->setGeometry(40, 0, 30, 44);
    button->setImage(QEVImages::named(QStringLiteral("NavigationButtonSelectContact")));
    QPointer<QEVMessageMultiSelectContactUserViewController> self = this;
    connect(button, &QEVButton::clicked, this, [self]() {
        if (self)
            self->selectPopViewController()->toggleHisView();
    });
    // The holder now owns the caption label. There is one label, so a second call would move it
    // into the newer holder.
    selectedGroupLabel()->setParent(holder);
    return QEVBarButtonItem::withCustomView(holder, this);
}

// Builds the bar on the first call and returns the same one afterwards. The arrow and the caption
// that the pop-up's opening and closing change are made here, so the bar must exist before either
// runs; viewDidLoad sees to that.
QWidget* QEVMessageMultiSelectContactUserViewController::footerBarView()
{
    if (m_footer)
        return m_footer;
    const int w = QEVWindow::screenSize().width();
    m_footer = new QWidget(this);
    m_footer->setAutoFillBackground(true);
    QPalette palette = m_footer->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_footer->setPalette(palette);
    // QRect::bottom() is the last row inside the rectangle, so the bar starts one below it: a
    // table 366 high has its bottom at 365 and the bar at 366.
    m_footer->setGeometry(0, tableRect().bottom() + 1, w, kFooterHeight);

    m_selectedContactsFooterView = new QWidget(m_footer);
    // On a screen 320 wide this spans 10 to 210 and the confirm button 220 to 310. The part stays
    // hidden until setSelectCount gets a count other than 0.
    m_selectedContactsFooterView->setGeometry(10, 5, w - 120, 40);
    m_selectedContactsFooterView->hide();
    auto* background = new QEVStretchImageView(m_selectedContactsFooterView);
    background->setImageStretchedFromMiddle(QEVImages::named(QStringLiteral("footerViewBg")));
    background->setGeometry(m_selectedContactsFooterView->rect());
    m_selectedFooterButton = new QEVButton(m_selectedContactsFooterView);
    m_selectedFooterButton->setGeometry(0, 0, 200, 40);
    connect(m_selectedFooterButton, &QEVButton::clicked, this,
            &QEVMessageMultiSelectContactUserViewController::clickSelectedFooterButton);
    m_arrowImageView = new QEVImageView(m_selectedContactsFooterView);
    m_arrowImageView->setGeometry(15, 12, 24, 15);
    m_arrowImageView->setImage(QEVImages::named(QStringLiteral("FooterbuttonPush.png")));
    // The arrow and the caption lie over the button, so both let the mouse through; otherwise a
    // tap on them would not reach it.
    m_arrowImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_footerDisplayLabel = new QLabel(QStringLiteral("查看已选接收人"), m_selectedContactsFooterView);
    m_footerDisplayLabel->setGeometry(50, 0, 150, 40);
    m_footerDisplayLabel->setFont(QEVAppStyle::boldSystemFont(16));
    palette = m_footerDisplayLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::darkGray);
    m_footerDisplayLabel->setPalette(palette);
    m_footerDisplayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_confirmButton = new QEVButton(m_footer);
    m_confirmButton->setGeometry(w - 100, 5, 90, 40);
    m_confirmButton->setFont(QEVAppStyle::boldSystemFont(16));
    m_confirmButton->setTitleColor(Qt::white, QEVButton::State::Normal);
    m_confirmButton->setTitleColor(Qt::white, QEVButton::State::Highlighted);
    m_confirmButton->setBackgroundImage(QEVImages::named(QStringLiteral("ConfirmPressed.png")),
                                        QEVButton::State::Highlighted, 10, 10);
    connect(m_confirmButton, &QEVButton::clicked, this,
            &QEVMessageMultiSelectContactUserViewController::clickOK);
    // Sets the title, picture and enabled state for the current count. It must follow the button's
    // creation, because updateConfirmButton returns early without a button.
    updateConfirmButton();
    return m_footer;
}

void QEVMessageMultiSelectContactUserViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // This call also creates the pop-down, and the raise further down relies on that, as it uses
    // the member directly.
    selectPopViewController()->loadViewIfNeeded();
    setTitle(QStringLiteral("选择接收人"));
    // Must exist before the footer can be used: clickSelectedFooterButton and clickOK use this
    // pointer without a check.
    m_footerPopViewController = new QEVMessageSelectedContactsFooterPopViewController(this);
    m_footerPopViewController->hide();
    connect(m_footerPopViewController,
            &QEVMessageSelectedContactsFooterPopViewController::updateSelectedContactsWithDeleteUser,
            this, &QEVMessageMultiSelectContactUserViewController::updateSelectedContactsWithDeleteUser);
    footerBarView()->show();
    QEVTableView* results = makeSearch(searchBar());
    results->registerClass(QString::fromLatin1(QEVContactTitleSignSelectCell::kReuseIdentifier),
                           [](const QString& id) { return new QEVContactTitleSignSelectCell(id); });
    // The pop-down lies over the list and the footer.
    m_selectPopViewController->raise();
    QEVPickerSections::buildInBackground(QEVPickerSections::snapshotOf(m_list.contacts()), {},
                                         QLatin1Char('#'), this,
                                         [this](QList<QEVContactSection> sections) {
                                             // The order counts: installing clears ticks, the
                                             // recount reads the ticks that are left, and the
                                             // reload draws them.
                                             installSections(std::move(sections));
                                             m_built = true;
                                             // Ticks made in the results meanwhile were
                                             // cleared with the filing: recount.
                                             statisticsSelectedContacts();
                                             table()->reloadData();
                                         });
}

void QEVMessageMultiSelectContactUserViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    // The flags sit on the address book's own contacts and outlive this screen, so each appearance
    // starts by clearing them all. List and count are reset with them, to keep the three in step.
    for (const QEVContactUserPtr& contact : book()->contacts())
        contact->checked = false;
    m_selectedContacts->clear();
    setSelectCount(0);
}

// Both the background build and the choice of a class end here. Ticks are dropped while
// m_selectedContacts still holds their contacts, so the caller has to run
// statisticsSelectedContacts and reload the table afterwards.
void QEVMessageMultiSelectContactUserViewController::installSections(
    QList<QEVContactSection> sections)
{
    // Filing clears the ticks of the contacts shown; marks change on this thread only.
    m_list.setSections(std::move(sections));
    m_list.clearTicks();
}

QEVTableViewCell* QEVMessageMultiSelectContactUserViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVContactTitleSignSelectCell*>(
        tableView->dequeueReusableCellWithIdentifier(
            QString::fromLatin1(QEVContactTitleSignSelectCell::kReuseIdentifier), indexPath));
    // The same index path means a different contact in the search results than in the sections, so
    // the table that asks decides where to look. A path without a contact still gets a cell, as
    // the table expects one.
    const QEVContactUserPtr contact = m_list.contactAt(isSearchTable(tableView), indexPath);
    if (!contact)
        return cell;
    showContactInRow(cell, *contact);
    return cell;
}

void QEVMessageMultiSelectContactUserViewController::didSelectRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    toggleContact(tableView, indexPath);
}

void QEVMessageMultiSelectContactUserViewController::toggleContact(QEVTableView* tableView,
                                                                   const QEVIndexPath& indexPath)
{
    const QEVContactUserPtr contact = m_list.contactAt(isSearchTable(tableView), indexPath);
    if (!contact)
        return;
    // The flag has to change before the next call, which reads it to decide between adding and
    // removing. Only the tapped table's row is redrawn; after a search, the main list catches up
    // in searchDisplayControllerDidEndSearch.
    contact->checked = !contact->checked;
    updateSelectedContactsWithTickOf(contact);
    tableView->reloadRowsAtIndexPaths({indexPath});
}

// Maps each contact to its place in the address book. The map is reused while the list has the
// same data pointer and size, which holds for implicitly shared copies of an unchanged QList, and
// is rebuilt otherwise. The returned reference is to the member, so a call with another list
// changes its content.
const QHash<const QEVContactUser*, int>&
QEVMessageMultiSelectContactUserViewController::bookOrder(const QList<QEVContactUserPtr>& book)
{
    if (book.constData() != m_bookOrderOf || book.size() != m_bookOrderSize) {
        m_bookOrder.clear();
        m_bookOrder.reserve(book.size());
        for (int i = 0; i < book.size(); ++i)
            m_bookOrder.insert(book.at(i).get(), i); // keeps the first place
        m_bookOrderOf = book.constData();
        m_bookOrderSize = book.size();
    }
    return m_bookOrder;
}

// Rebuilds the chosen list from the flags, walking the whole address book and not just the class
// shown. The result is in address book order, which updateSelectedContactsWithTickOf depends on.
void QEVMessageMultiSelectContactUserViewController::statisticsSelectedContacts()
{
    const QList<QEVContactUserPtr> all = book()->contacts();
    const QHash<const QEVContactUser*, int>& order = bookOrder(all);
    // A new list: the pop-up may hold the old one.
    auto chosen = std::make_shared<QList<QEVContactUserPtr>>();
    for (int i = 0; i < all.size(); ++i) {
        const QEVContactUserPtr& contact = all.at(i);
        // A contact that is listed twice has only one place in the map, so it passes this test
        // once and is counted once.
        if (contact->checked && order.value(contact.get()) == i)
            chosen->append(contact);
    }
    // Whoever still holds the old list sees it empty instead of outdated. The pop-up gets the new
    // one with its next setContacts.
    m_selectedContacts->clear();
    m_selectedContacts = chosen;
    setSelectCount(chosen->size());
}

void QEVMessageMultiSelectContactUserViewController::updateSelectedContactsWithTickOf(
    const QEVContactUserPtr& contact)
{
    const QList<QEVContactUserPtr> all = book()->contacts();
    // This has to be tested before bookOrder is called, because that call would store the new
    // list's pointer and size and hide the change. The full recount already takes in the new tick.
    if (all.constData() != m_bookOrderOf || all.size() != m_bookOrderSize) {
        // The address book was rebuilt: the chosen list may hold entries it no longer has.
        statisticsSelectedContacts();
        return;
    }
    const QHash<const QEVContactUser*, int>& order = bookOrder(all);
    const auto place = order.constFind(contact.get());
    if (place == order.constEnd())
        return; // not in the address book's list: never counted
    // The chosen list stays in the address book's order.
    QList<QEVContactUserPtr>& chosen = *m_selectedContacts;
    // Finds the place by binary search, which needs the chosen list sorted by place. With places
    // 2, 5 and 9 chosen, ticking 6 stops at 9 and inserts before it; unticking 5 stops at 5 itself
    // and erases it. A held contact unknown to the map would count as place 0 and spoil the
    // search, hence the recount above.
    const auto at = std::lower_bound(chosen.begin(), chosen.end(), *place,
                                     [&order](const QEVContactUserPtr& held, int position) {
                                         return order.value(held.get()) < position;
                                     });
    // Guards against adding a contact twice or erasing its neighbour when flag and list already
    // agree.
    const bool listed = at != chosen.end() && at->get() == contact.get();
    if (contact->checked && !listed)
        chosen.insert(at, contact);
    else if (!contact->checked && listed)
        chosen.erase(at);
    setSelectCount(chosen.size());
}

void QEVMessageMultiSelectContactUserViewController::setSelectCount(qint64 count)
{
    // An unchanged count leaves the footer alone. Both updates below allow for a footer that is
    // not built yet.
    if (count == m_selectCount)
        return;
    m_selectCount = count;
    if (m_selectedContactsFooterView)
        m_selectedContactsFooterView->setVisible(count != 0);
    updateConfirmButton();
}

void QEVMessageMultiSelectContactUserViewController::updateConfirmButton()
{
    if (!m_confirmButton)
        return;
    // With nothing chosen the button reads "确定" and is disabled; with 3 chosen it reads "确定(3人)"
    // and can be pressed.
    const qint64 n = m_selectCount;
    m_confirmButton->setText(n < 1 ? QStringLiteral("确定") : QStringLiteral("确定(%1人)").arg(n));
    m_confirmButton->setBackgroundImage(
        QEVImages::named(n < 1 ? QStringLiteral("ConfirmNoPressed.png")
                               : QStringLiteral("ConfirmPressed.png")),
        QEVButton::State::Normal, 10, 10);
    m_confirmButton->setEnabled(n > 0);
}

void QEVMessageMultiSelectContactUserViewController::updateUIWithSelectedGroup(
    const QEVContactGroupPtr& group)
{
    if (!group)
        return;
    selectPopViewController()->hideHisView();
    // The contacts go in first, because the filing below reads them back from m_list. A null group
    // has already returned, leaving list and pop-down as they were.
    m_list.setContacts(group->users);
    // Later builds run here: the list is one class.
    installSections(buildSections(m_list.contacts()));
    selectedGroupLabel()->setText(group->displayName());
    // The recount covers the whole address book, so a contact outside this class whose tick the
    // filing left alone stays chosen.
    statisticsSelectedContacts();
    table()->reloadData();
}

void QEVMessageMultiSelectContactUserViewController::clickSelectedFooterButton()
{
    // The list is passed on at each tap, since a recount replaces the list object and the pop-up
    // could be holding an earlier one.
    m_footerPopViewController->setContacts(m_selectedContacts);
    if (m_selectedContacts->isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("您还没有选择联系人"));
        return;
    }
    if (m_footerPopViewController->isShowing())
        hideFooterModalView();
    else
        showFooterModalView();
}

// Makes the layer once, without a parent; showFooterModalView puts it into the window. It ends
// kFooterHeight above the bottom of the screen, so the footer stays uncovered and its button can
// close the pop-up again.
QWidget* QEVMessageMultiSelectContactUserViewController::modalLayer()
{
    if (!m_modalBgView) {
        const QSize screen = QEVWindow::screenSize();
        m_modalBgView = new QWidget();
        m_modalBgView->setGeometry(0, 0, screen.width(), screen.height() - kFooterHeight);
        m_modalBgView->setAttribute(Qt::WA_TranslucentBackground);
        QPointer<QEVMessageMultiSelectContactUserViewController> self = this;
        m_alphaView = new AlphaView(m_modalBgView, [self]() {
            if (self)
                self->hideFooterModalView();
        });
        m_alphaView->setGeometry(m_modalBgView->rect());
    }
    return m_modalBgView;
}

void QEVMessageMultiSelectContactUserViewController::showFooterModalView()
{
    QEVMessageSelectedContactsFooterPopViewController* pop = m_footerPopViewController;
    // Set before anything else: if a closing animation is still running, its end sees this flag
    // and leaves the layer visible.
    pop->setIsShowing(true);
    m_arrowImageView->setImage(QEVImages::named(QStringLiteral("FooterbuttonPop.png")));
    m_footerDisplayLabel->setText(QStringLiteral("收起已选接收人"));
    QWidget* layer = modalLayer();
    if (QEVWindow* window = QEVWindow::keyWindow())
        layer->setParent(window);
    // From here on the layer owns the pop-up and clips it. Changing a widget's parent hides it,
    // hence the show calls below.
    pop->setParent(layer);
    pop->loadViewIfNeeded();
    const int layerHeight = layer->height();
    const int rows = int(m_selectedContacts->size());
    int height = rows * QEVMessageSelectedContactsFooterPopViewController::kRowHeight;
    pop->setContacts(m_selectedContacts);
    // Starts right under the layer's lower edge, out of sight, so that it seems to rise from
    // behind the footer.
    pop->setGeometry(0, layerHeight, layer->width(), height);
    pop->table()->reloadData();
    // The bottom meets the footer bar; many rows stop 64 below the top and scroll.
    int toY = layerHeight - height - (m_table ? m_table->y() : 0);
    if (toY < kNavigationBottom) {
        toY = kNavigationBottom;
        // This is the layer's height less 64. Say the layer is 500 high and a row 50: 3 rows give
        // a height of 150 and toY 350, while 10 rows give toY 0, which becomes 64 with a height of
        // 436.
        height = QEVWindow::screenSize().height() - kNavigationBottom - kFooterHeight;
    }
    layer->show();
    layer->raise();
    pop->show();
    pop->raise();
    auto* alpha = static_cast<AlphaView*>(m_alphaView.data());
    const int fromY = layerHeight;
    QPointer<QEVMessageSelectedContactsFooterPopViewController> guard = pop;
    // The dimming view is captured as a plain pointer. It and the pop-up are both children of the
    // layer and go with it, so the guard on the pop-up covers both. Moving from 500 to 350, the
    // halfway step is at 425 with alpha 0.25.
    QEVAnimator::animate(pop, kAnimationMsec, [guard, alpha, fromY, toY, height](qreal t) {
        if (!guard)
            return;
        alpha->setAlpha(0.5 * t);
        guard->setGeometry(0, qRound(fromY + (toY - fromY) * t), guard->width(), height);
    }, [guard]() {
        if (guard)
            guard->table()->reloadData();
    });
}

void QEVMessageMultiSelectContactUserViewController::hideFooterModalView()
{
    QEVMessageSelectedContactsFooterPopViewController* pop = m_footerPopViewController;
    // Without a layer the pop-up was never opened, so there is nothing to slide away.
    if (!pop || !m_modalBgView)
        return;
    pop->setIsShowing(false);
    m_arrowImageView->setImage(QEVImages::named(QStringLiteral("FooterbuttonPush.png")));
    m_footerDisplayLabel->setText(QStringLiteral("查看已选接收人"));
    auto* alpha = static_cast<AlphaView*>(m_alphaView.data());
    // The closing starts from the alpha and position of this moment, not from the fully open
    // values, so closing halfway through the opening does not jump.
    const qreal fromAlpha = alpha->alpha();
    const int fromY = pop->y();
    const int toY = m_modalBgView->height();
    QPointer<QWidget> layer = m_modalBgView;
    QPointer<QEVMessageSelectedContactsFooterPopViewController> guard = pop;
    QEVAnimator::animate(pop, kAnimationMsec, [guard, alpha, fromAlpha, fromY, toY](qreal t) {
        if (!guard)
            return;
        alpha->setAlpha(fromAlpha * (1 - t));
        guard->move(0, qRound(fromY + (toY - fromY) * t));
    }, [guard, layer]() {
        // Unless the pop-up was opened again meanwhile.
        if (layer && guard && !guard->isShowing())
            layer->hide();
    });
}

void QEVMessageMultiSelectContactUserViewController::updateSelectedContactsWithDeleteUser(
    const QEVContactUserPtr& contact)
{
    if (!contact)
        return;
    for (const QEVContactUserPtr& held : book()->contacts()) {
        // Compares contactID, so the contact passed in need not be the same object as the one in
        // the address book. An entry listed twice as one object is already unticked at its second
        // place, so the count drops once.
        if (held->contactID != contact->contactID || !held->checked)
            continue;
        held->checked = false;
        m_selectedContacts->removeAll(held);
        setSelectCount(m_selectCount - 1);
    }
    // With the last contact removed the pop-up has no rows left to show, so it closes by itself.
    if (m_selectedContacts->isEmpty() && m_footerPopViewController->isShowing())
        hideFooterModalView();
    // The contact may be visible in the list and in the search results, so both redraw their
    // ticks.
    table()->reloadData();
    if (m_searchController && m_searchController->isActive())
        m_searchController->searchResultsTableView()->reloadData();
}

void QEVMessageMultiSelectContactUserViewController::clickOK()
{
    if (m_footerPopViewController->isShowing())
        hideFooterModalView();
    // Fetched before the screen is dismissed; the chat is pushed onto this stack further down.
    QEVNavigationViewController* stack = UtilsUI::navigationController();
    dismissViewController(true);
    // A refusal's note shows on the window for a second.
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const QMetaObject::Connection note = connect(
        messages, &QEVMessageDataHandler::noteRequested, this,
        [](const QString& text) { UtilsUI::showDeafultWithMessage(text); });
    // The note connection exists only around this call, so notes requested at other times are not
    // shown from here. A false result means no chat is opened.
    const bool prepared = messages->setTopicTitle();
    disconnect(note);
    if (!prepared || !stack)
        return;
    auto* chat = new QEVChatViewController();
    chat->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(chat, true);
}

void QEVMessageMultiSelectContactUserViewController::leftbarButtonClicked()
{
    // With nothing chosen there is nothing to lose, so the screen leaves without asking.
    if (m_selectedContacts->isEmpty()) {
        clearSelectedContactsAndGoback();
        return;
    }
    auto* alert = new QEVAlertView(QString(), QStringLiteral("将清空已选择接收联系人，返回接收群组列表"),
                                   QStringLiteral("取消"), {QStringLiteral("确定")});
    QPointer<QEVMessageMultiSelectContactUserViewController> self = this;
    alert->showWithCompletion([self](int button) {
        // Only button 1 clears and leaves; any other answer keeps the choice and the screen.
        if (self && button == 1)
            self->clearSelectedContactsAndGoback();
    });
}

void QEVMessageMultiSelectContactUserViewController::clearSelectedContactsAndGoback()
{
    // The flags are cleared through the list, so this must come before the list is emptied, or the
    // contacts would stay ticked in the address book. The as_const keeps the loop from detaching
    // the QList.
    for (const QEVContactUserPtr& contact : std::as_const(*m_selectedContacts))
        contact->checked = false;
    m_selectedContacts->clear();
    if (m_footerPopViewController && m_footerPopViewController->isShowing())
        hideFooterModalView();
    if (QEVNavigationViewController* nav = navigationController())
        nav->popViewController(true);
}

void QEVMessageMultiSelectContactUserViewController::searchDisplayControllerDidEndSearch(
    QEVSearchDisplayController*)
{
    // Ticks set in the results were redrawn only there; this brings the main list up to date.
    table()->reloadData();
}

bool QEVMessageMultiSelectContactUserViewController::shouldReloadTableForSearchString(
    QEVSearchDisplayController*, const QString& searchString)
{
    // Inside the current filter.
    m_list.search(searchString);
    return true;
}
