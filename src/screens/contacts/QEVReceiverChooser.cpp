// The receiver chooser for mass messages and its footer strip of group chips.
#include "screens/contacts/QEVMessageSelectContactGroupViewController.h"
#include "screens/contacts/QEVSelectGroupsViewController.h"

#include "foundation/QEVTextMeasurer.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactGroupSelectCell.h"
#include "screens/contacts/QEVMessageMultiSelectContactUserViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <cmath>

namespace {

// Chips are both measured and drawn with this font; if the two differed, names would be cut off or
// padded unevenly.
QFont chipFont()
{
    return QEVAppStyle::boldSystemFont(12);
}

// Rounds the measured width up, so a name 40.2 wide gets 41 pixels; cutting the fraction off could
// clip the last character.
int nameWidth(const QString& name)
{
    return int(std::ceil(qev_sizeWithFont(name, chipFont()).width()));
}

} // namespace

// ---- Footer strip

QEVSelectGroupsViewController::QEVSelectGroupsViewController(QWidget* parent)
    : QEVViewController(parent)
    , m_groups(std::make_shared<QList<QEVContactGroupPtr>>())
    , m_footerView(new QWidget(this))
    , m_table(new QScrollArea(m_footerView))
    , m_chipContent(new QWidget())
    , m_confirmButton(new QEVButton(m_footerView))
{
    // The strip is laid out once from the screen width: the chips get w - 80 and the button runs
    // from w - 75 to w - 10. On a 320 wide screen that is 0 to 240 for the chips and 245 to 310
    // for the button.
    const int w = QEVWindow::screenSize().width();
    // A plain QWidget subclass paints a style sheet border only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QEVSelectGroupsViewController { border: 1px solid rgb(245, 245, "
                                 "245); }"));
    m_footerView->setGeometry(0, 0, w, kHeight);
    m_footerView->setAutoFillBackground(true);
    QPalette palette = m_footerView->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_footerView->setPalette(palette);
    // The chips run left to right and scroll sideways.
    m_table->setGeometry(0, 0, w - 80, kHeight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget keeps the size reloadChips() gives it, and that size sets how far the
    // strip can scroll.
    m_table->setWidgetResizable(false);
    m_table->viewport()->setAutoFillBackground(false);
    m_chipContent->setAutoFillBackground(false);
    m_table->setWidget(m_chipContent);
    // Both scroll bars are switched off, so dragging the viewport is the way to reach chips beyond
    // the right edge.
    QScroller::grabGesture(m_table->viewport(), QScroller::LeftMouseButtonGesture);
    m_confirmButton->setGeometry(w - 75, 5, 65, 40);
    m_confirmButton->setFont(chipFont());
    m_confirmButton->setTitleColor(Qt::white, QEVButton::State::Normal);
    m_confirmButton->setTitleColor(Qt::white, QEVButton::State::Highlighted);
    m_confirmButton->setBackgroundImage(QEVImages::named(QStringLiteral("ConfirmPressed.png")),
                                        QEVButton::State::Highlighted, 10, 10);
    connect(m_confirmButton, &QEVButton::clicked, this,
            &QEVSelectGroupsViewController::confirmButtonClicked);
    // The list made in the initializer is empty but never null, so both calls can run before a
    // host hands over its own list.
    reloadChips();
    updateButton();
}

// This is the horizontal space one chip uses: 8 of gap before it plus the chip itself, which is
// the name width plus 8. A name 40 wide gives a chip of 48 and an extent of 56.
int QEVSelectGroupsViewController::chipExtent(const QString& groupName)
{
    return nameWidth(groupName) + 16;
}

void QEVSelectGroupsViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    m_footerView->show();
}

// Collects the buttons under the content widget and sorts them by x, so the result follows the
// order on screen. The returned list is separate from children(), which lets reloadChips()
// reparent chips while it walks through it.
QList<QEVButton*> QEVSelectGroupsViewController::chips() const
{
    QList<QEVButton*> buttons;
    for (QObject* child : m_chipContent->children()) {
        if (auto* button = qobject_cast<QEVButton*>(child))
            buttons.append(button);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](QEVButton* a, QEVButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Stores the pointer, not a copy, so the strip and its host work on one and the same list. A null
// pointer keeps the present list and only redraws it. The host has to call this again after
// changing the list, because the strip isn't told about such changes.
void QEVSelectGroupsViewController::setGroups(const GroupList& groups)
{
    if (groups)
        m_groups = groups;
    reloadChips();
    updateButton();
    // New groups are appended at the end, so scrolling to the far right brings the latest chip
    // into view.
    if (!m_groups->isEmpty()) {
        QScrollBar* bar = m_table->horizontalScrollBar();
        bar->setValue(bar->maximum());
    }
}

// Throws away the old chips and builds one per group from left to right. The tag on each chip is
// its row in the list at this moment, so every change to the list has to be followed by a rebuild
// or a click would hit the wrong group.
void QEVSelectGroupsViewController::reloadChips()
{
    // A chip may be the one whose click runs now: it goes later.
    for (QEVButton* chip : chips()) {
        chip->hide();
        // Taking the chip out of the content widget at once keeps chips() from returning it again
        // before the deferred deletion happens.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    int x = 0;
    const QPixmap background = QEVImages::named(QStringLiteral("selectedGroupBg.png"));
    // The caps are half the picture's size, so a wider chip stretches the middle of the background
    // and keeps its corners.
    const int capX = background.width() / 2;
    const int capY = background.height() / 2;
    for (int row = 0; row < m_groups->size(); ++row) {
        const QEVContactGroupPtr& group = m_groups->at(row);
        const QString name = group ? group->groupName : QString();
        auto* chip = new QEVButton(m_chipContent);
        // With names 40 and 30 wide, the first chip covers 8 to 56 and x moves on to 56; the
        // second starts at 64, is 38 wide and ends at 102.
        chip->setGeometry(x + 8, 5, nameWidth(name) + 8, 39);
        chip->setBackgroundImage(background, QEVButton::State::Normal, capX, capY);
        chip->setBackgroundImage(background, QEVButton::State::Highlighted, capX, capY);
        chip->setFont(chipFont());
        chip->setTitleColor(Qt::white, QEVButton::State::Normal);
        chip->setTitleColor(Qt::white, QEVButton::State::Highlighted);
        chip->setText(name);
        chip->setProperty("tag", row);
        connect(chip, &QEVButton::clicked, this, [this, chip]() {
            clickButton(chip->property("tag").toInt());
        });
        chip->show();
        x += chipExtent(name);
    }
    // The width never drops to zero, even with no groups; otherwise it equals the sum of the chip
    // extents.
    m_chipContent->resize(std::max(x, 1), kHeight);
}

// Shows the number of groups and allows confirming only when there is at least one: an empty list
// gives a disabled "确定", three groups give "确定(3组)".
void QEVSelectGroupsViewController::updateButton()
{
    const qsizetype n = m_groups->size();
    m_confirmButton->setBackgroundImage(
        QEVImages::named(n < 1 ? QStringLiteral("ConfirmNoPressed.png")
                               : QStringLiteral("ConfirmPressed.png")),
        QEVButton::State::Normal, 10, 10);
    m_confirmButton->setText(n < 1 ? QStringLiteral("确定") : QStringLiteral("确定(%1组)").arg(n));
    m_confirmButton->setEnabled(n > 0);
}

// Removes the group behind a clicked chip. A row outside the list is ignored.
void QEVSelectGroupsViewController::clickButton(int row)
{
    if (row < 0 || row >= m_groups->size())
        return;
    // The signal has to go out before the removal: the chooser shares this list and ignores a
    // group that is no longer in it, so its check mark would stay.
    Q_EMIT updateUIWithCancelSelectedGroup(m_groups->at(row));
    // The row is tested again because a receiver of the signal can change the shared list.
    if (row < m_groups->size())
        m_groups->removeAt(row);
    reloadChips();
    updateButton();
}

// Hands the chosen groups to the message handler and goes on only if it accepts them; otherwise
// the chooser stays as it is.
void QEVSelectGroupsViewController::confirmButtonClicked()
{
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    // The handler's notes are shown only while this call runs. Without the disconnect below, each
    // further click would add a connection and repeat the same note.
    const QMetaObject::Connection note = connect(
        messages, &QEVMessageDataHandler::noteRequested, this,
        [](const QString& text) { UtilsUI::showDeafultWithMessage(text); });
    const bool prepared = messages->setTopicTitleWithGroups(*m_groups);
    disconnect(note);
    if (prepared)
        Q_EMIT doConfirmNormal();
}

// ---- Receiver chooser

QEVMessageSelectContactGroupViewController::QEVMessageSelectContactGroupViewController(
    QWidget* parent)
    : QEVTableViewController(parent)
    , m_selectedGroups(std::make_shared<QList<QEVContactGroupPtr>>())
{
    setTitle(QStringLiteral("发布消息"));
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    // The check marks live on the group objects of the address book, so marks left from earlier
    // use are cleared before the rows are built. The list of selected groups starts empty to
    // match.
    book->clearCheckedAll();
    // Classes come first and the custom groups follow; row numbers are translated to this order by
    // subtracting kTitleRows.
    m_groupArray = book->classes();
    for (const QEVContactGroupCustomPtr& group : book->groups())
        m_groupArray.append(group);
}

QEVMessageSelectContactGroupViewController::~QEVMessageSelectContactGroupViewController() = default;

// A group named "A" with 30 users reads "A(30人)".
QString QEVMessageSelectContactGroupViewController::groupTitle(const QEVContactGroup& group)
{
    return QStringLiteral("%1(%2人)").arg(group.groupName).arg(group.users.size());
}

// Builds the table on first use and registers the cell class that cellForRowAtIndexPath() relies
// on. The height leaves room for the footer: a screen 568 high gives 455.
QEVTableView* QEVMessageSelectContactGroupViewController::table()
{
    if (!m_table) {
        const QSize screen = QEVWindow::screenSize();
        m_table = makePlainTable(kRowHeight);
        m_table->setGeometry(0, 0, screen.width(), screen.height() - 20 - 44 - 49);
        m_table->registerClass(QString::fromLatin1(QEVContactGroupSelectCell::kReuseIdentifier),
                               [](const QString& id) { return new QEVContactGroupSelectCell(id); });
    }
    return m_table;
}

// Creates the strip on first use and connects its two signals just once, so later calls can't lead
// to double handling.
QEVSelectGroupsViewController* QEVMessageSelectContactGroupViewController::selectGroupsViewController()
{
    if (!m_selectGroupsViewController) {
        m_selectGroupsViewController = new QEVSelectGroupsViewController(this);
        m_selectGroupsViewController->hide();
        connect(m_selectGroupsViewController,
                &QEVSelectGroupsViewController::updateUIWithCancelSelectedGroup, this,
                &QEVMessageSelectContactGroupViewController::updateUIWithCancelSelectedGroup);
        connect(m_selectGroupsViewController, &QEVSelectGroupsViewController::doConfirmNormal,
                this, &QEVMessageSelectContactGroupViewController::doConfirmNormal);
    }
    return m_selectGroupsViewController;
}

void QEVMessageSelectContactGroupViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("发布消息"));
    const int w = QEVWindow::screenSize().width();
    m_footerView = new QWidget(this);
    m_footerView->setAutoFillBackground(true);
    QPalette palette = m_footerView->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_footerView->setPalette(palette);
    // QRect::bottom() is the last row inside the rectangle, so + 1 puts the footer directly under
    // the table: a table of height 455 has its bottom at 454 and the footer starts at 455.
    m_footerView->setGeometry(0, table()->geometry().bottom() + 1, w,
                              QEVSelectGroupsViewController::kHeight);
    QEVSelectGroupsViewController* strip = selectGroupsViewController();
    // Changing a widget's parent hides it and doesn't carry its position over, so the geometry and
    // show() have to come after this.
    strip->setParent(m_footerView);
    strip->setGeometry(0, 0, w, QEVSelectGroupsViewController::kHeight);
    strip->loadViewIfNeeded();
    strip->show();
    m_footerView->show();
}

void QEVMessageSelectContactGroupViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    // Back from the recipient picker the chooser starts with nothing checked.
    if (!m_selectedGroups->isEmpty())
        clearCheckedGroups();
    // Passes the shared list and redraws the chips and the button; the reload after it brings the
    // rows' check marks in line with the cleared flags.
    selectGroupsViewController()->setGroups(m_selectedGroups);
    table()->reloadData();
}

// Clears the flag on every listed group and empties the shared list in place, so the strip keeps
// pointing to the same list. Its chips stay on screen until setGroups() runs, which both callers
// do right afterwards.
void QEVMessageSelectContactGroupViewController::clearCheckedGroups()
{
    for (const QEVContactGroupPtr& group : std::as_const(m_groupArray))
        group->checked = false;
    m_selectedGroups->clear();
}

int QEVMessageSelectContactGroupViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return kTitleRows + int(m_groupArray.size());
}

qreal QEVMessageSelectContactGroupViewController::heightForRowAtIndexPath(QEVTableView*,
                                                                          const QEVIndexPath&)
{
    return kRowHeight;
}

// The label starts at 44, which is 10 of margin, 24 of icon and 10 of gap, and ends 10 before the
// right screen edge.
QEVTableViewCell* QEVMessageSelectContactGroupViewController::titleCellWithIconName(
    const QString& iconName, const QString& title)
{
    auto* cell = new QEVTableViewCell();
    auto* icon = new QEVImageView(cell->contentView());
    icon->setImage(QEVImages::named(iconName));
    icon->setGeometry(10, (kRowHeight - 24) / 2, 24, 24);
    auto* label = new QLabel(title, cell->contentView());
    label->setFont(QEVAppStyle::boldSystemFont(16));
    label->setGeometry(44, 0, QEVWindow::screenSize().width() - 54, kRowHeight);
    return cell;
}

// The first two rows are fixed entries built anew on each call; the group rows are recycled cells
// whose text and mark are set from the group each time.
QEVTableViewCell* QEVMessageSelectContactGroupViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    if (indexPath.row == 0) {
        QEVTableViewCell* cell =
            titleCellWithIconName(QStringLiteral("QEVSendToPerson"), QStringLiteral("选择接收人"));
        cell->setAccessoryType(QEVTableViewCell::Accessory::DisclosureIndicator);
        return cell;
    }
    if (indexPath.row == 1) {
        QEVTableViewCell* cell =
            titleCellWithIconName(QStringLiteral("QEVSendToMuti"), QStringLiteral("选择接收群组"));
        cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
        return cell;
    }
    // The cast holds because table() registers this identifier with a factory for exactly this
    // cell type.
    auto* cell = static_cast<QEVContactGroupSelectCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(QEVContactGroupSelectCell::kReuseIdentifier), indexPath));
    if (const QEVContactGroupPtr group = m_groupArray.value(indexPath.row - kTitleRows)) {
        cell->nameLabel()->setText(groupTitle(*group));
        cell->setIsChecked(group->checked);
    }
    return cell;
}

// Row 0 leads to the picker for single recipients; a group row toggles its group. A group's flag
// and its place in the shared list always change together here, since the rows read the flag and
// the strip reads the list.
void QEVMessageSelectContactGroupViewController::didSelectRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row == 0) {
        // With nothing selected there is nothing to lose, so the question is skipped.
        if (m_selectedGroups->isEmpty()) {
            clearSelectedGroupsAndPushToSelectUserVC();
            return;
        }
        auto* alert = new QEVAlertView(QString(), QStringLiteral("将清空已选择接收群组，进入选择接收人列表"),
                                       QStringLiteral("取消"), {QStringLiteral("确定")});
        // The answer arrives later, when the chooser may already be gone; the guarded pointer
        // turns null in that case.
        QPointer<QEVMessageSelectContactGroupViewController> self = this;
        alert->showWithCompletion([self](int button) {
            if (self && button == 1)
                self->clearSelectedGroupsAndPushToSelectUserVC();
        });
        return;
    }
    // QList::value() returns a null pointer for an index outside the list instead of failing.
    const QEVContactGroupPtr group = m_groupArray.value(indexPath.row - kTitleRows);
    if (!group)
        return; // the "选择接收群组" row does nothing
    const bool wasChecked = group->checked;
    group->checked = !wasChecked;
    if (wasChecked)
        m_selectedGroups->removeAll(group);
    else
        m_selectedGroups->append(group);
    tableView->reloadRowsAtIndexPaths({indexPath});
    selectGroupsViewController()->setGroups(m_selectedGroups);
}

// Empties the selection and redraws the strip before the picker opens, so groups and single
// recipients aren't chosen side by side.
void QEVMessageSelectContactGroupViewController::clearSelectedGroupsAndPushToSelectUserVC()
{
    if (!m_selectedGroups->isEmpty())
        clearCheckedGroups();
    selectGroupsViewController()->setGroups(m_selectedGroups);
    auto* picker = new QEVMessageMultiSelectContactUserViewController();
    picker->setHidesBottomBarWhenPushed(true);
    // The picker is created without a parent, so it is deleted here if no navigation controller
    // can take it.
    if (QEVNavigationViewController* nav = navigationController())
        nav->pushViewController(picker, true);
    else
        picker->deleteLater();
}

// Runs while the strip handles a chip click, with the group still in the shared list. It only
// resets the check marks; the strip removes the entry itself once this returns.
void QEVMessageSelectContactGroupViewController::updateUIWithCancelSelectedGroup(
    const QEVContactGroupPtr& group)
{
    if (!group || !m_selectedGroups->contains(group))
        return;
    for (const QEVContactGroupPtr& held : std::as_const(m_groupArray)) {
        // Entries are matched by id rather than by pointer, so another object for the same group
        // loses its mark too.
        if (held->groupId == group->groupId && held->checked)
            held->checked = false;
    }
    table()->reloadData();
}

// Runs after the message handler has accepted the groups: closes the chooser, returns to the root
// screen and opens the chat on top of it.
void QEVMessageSelectContactGroupViewController::doConfirmNormal()
{
    // Fetched before the dismissal, so the steps below work on the controller that was current
    // while the chooser was still open. They use only local variables, not members of the chooser.
    QEVNavigationViewController* stack = UtilsUI::navigationController();
    dismissViewController(true);
    if (!stack)
        return;
    // This step isn't animated, so the user sees a single transition, the one to the chat.
    stack->popToRootViewController(false);
    auto* chat = new QEVChatViewController();
    chat->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(chat, true);
}
