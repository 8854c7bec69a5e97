/*
 * Lists the classes of the address book under two title rows and collects the ones ticked, or
 * leads on to the single-contact picker. A tap flips the mark on the shared group object and
 * updates m_selectedClass with it; the table draws its ticks from the marks, while the confirm
 * item, the questions and the result go by the list, so the two must change together. Confirming
 * closes the stack first and then hands the list over. Leaving or switching to single contacts
 * with classes chosen asks first, because the choice is dropped.
 */
#include "screens/tips/QEVTipsSelectClassViewController.h"

#include "entity/QEVContactGroup.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactGroupSelectCell.h"
#include "screens/tips/QEVTipsMultiSelectUserViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

const QString kClassCellId = QString::fromLatin1(QEVContactGroupSelectCell::kReuseIdentifier);

// Builds a fixed title row outside the reuse pool, so each reload makes a new cell. With a row
// height of 44 the 24-point icon sits at y = 10. The label's width comes from the screen, leaving
// 44 points on the left and 10 on the right, and does not follow later resizes.
QEVTableViewCell* titleCell(const QString& iconName, const QString& title, int rowHeight)
{
    auto* cell = new QEVTableViewCell();
    auto* icon = new QEVImageView(cell->contentView());
    icon->setImage(QEVImages::named(iconName));
    icon->setGeometry(10, (rowHeight - 24) / 2, 24, 24);
    auto* label = new QLabel(title, cell->contentView());
    label->setFont(QEVAppStyle::boldSystemFont(16));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setGeometry(44, 0, QEVWindow::screenSize().width() - 54, rowHeight);
    return cell;
}

// Asks with "取消" and "确定"; `confirmed` runs on "确定" while `context` lives.
void confirmFirst(const QString& message, QObject* context, std::function<void()> confirmed)
{
    auto* alert = new QEVAlertView(QString(), message, QStringLiteral("取消"),
                                   {QStringLiteral("确定")});
    // The callers' closures capture their screen as a bare pointer, and the alert may be answered
    // after that screen is gone; the guard turns null then and the answer is ignored.
    QPointer<QObject> guard = context;
    alert->showWithCompletion([guard, confirmed = std::move(confirmed)](int button) {
        if (guard && button == 1)
            confirmed();
    });
}

} // namespace

QEVTipsSelectClassViewController::QEVTipsSelectClassViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_classArray(QEVContactDataHandler::handler()->classes())
{
}

// The completions are set before the picker is presented, because pushUserPicker() copies the
// contacts one as it stands when the next screen is pushed. Both check `owner` at the moment they
// run, not when they are set.
void QEVTipsSelectClassViewController::presentFrom(QEVViewController* screen, QObject* owner,
                                                   std::function<void(const ClassList&)> classes,
                                                   std::function<void(const ContactList&)> contacts,
                                                   std::function<void()> presented)
{
    auto* picker = new QEVTipsSelectClassViewController();
    QPointer<QObject> alive = owner;
    picker->selectedClassesCompletion = [alive, classes](const ClassList& chosen) {
        if (alive)
            classes(chosen);
    };
    picker->selectedContactsCompletion = [alive, contacts](const ContactList& chosen) {
        if (alive)
            contacts(chosen);
    };
    screen->presentViewController(new QEVNavigationViewController(picker), true,
                                  [alive, presented] {
                                      if (alive)
                                          presented();
                                  });
}

QEVTipsSelectClassViewController::~QEVTipsSelectClassViewController()
{
    // Detached while this class's part still exists, so that the table cannot ask a half-destroyed
    // screen for rows.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// Made on the first call and reused afterwards. The cell class is registered here, before any row
// can be asked for, and cellForRowAtIndexPath relies on it.
QEVTableView* QEVTipsSelectClassViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->registerClass(kClassCellId,
                               [](const QString& id) { return new QEVContactGroupSelectCell(id); });
    }
    return m_table;
}

QEVBarButtonItem* QEVTipsSelectClassViewController::rightBarButtonItem()
{
    // Kept so that updateRightBarButtonItem() can switch it; until this has run there is no item
    // and that method does nothing.
    m_confirmItem = QEVBarButtonItem::withTitle(QStringLiteral("确定"), this);
    m_confirmItem->onTriggered(this, [this] { confirmSelected(); });
    return m_confirmItem;
}

void QEVTipsSelectClassViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择联系人"));
    // Marks are shared with every picker and change on this thread only.
    for (const auto& group : std::as_const(m_classArray))
        group->checked = false;
    // m_selectedClass is still empty here, so an item that already exists starts disabled.
    updateRightBarButtonItem();
    table()->reloadData();
}

void QEVTipsSelectClassViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Tests the member rather than calling table(), so an early resize does not build the table.
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVTipsSelectClassViewController::updateRightBarButtonItem()
{
    if (m_confirmItem)
        m_confirmItem->setEnabled(!m_selectedClass.isEmpty());
}

int QEVTipsSelectClassViewController::numberOfRowsInSection(QEVTableView*, int)
{
    // Three classes give five rows: 0 and 1 are the titles, 2 to 4 are classes 0 to 2. Every
    // lookup in m_classArray has to subtract kTitleRows.
    return kTitleRows + int(m_classArray.size());
}

qreal QEVTipsSelectClassViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

QEVTableViewCell* QEVTipsSelectClassViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    if (indexPath.row == 0) {
        QEVTableViewCell* cell =
            titleCell(QStringLiteral("QEVSendToPerson"), QStringLiteral("选择接收人"), kRowHeight);
        cell->setAccessoryType(QEVTableViewCell::Accessory::DisclosureIndicator);
        return cell;
    }
    if (indexPath.row == 1) {
        QEVTableViewCell* cell =
            titleCell(QStringLiteral("QEVSendToMuti"), QStringLiteral("选择接收班级"), kRowHeight);
        cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
        return cell;
    }
    // The cast holds because the factory registered under kClassCellId makes this cell type only.
    auto* cell = static_cast<QEVContactGroupSelectCell*>(
        tableView->dequeueReusableCellWithIdentifier(kClassCellId, indexPath));
    // value() gives a null pointer for an index out of range, so such a row is left unfilled
    // instead of reading past the list.
    if (const auto group = m_classArray.value(indexPath.row - kTitleRows)) {
        cell->nameLabel()->setText(
            QStringLiteral("%1(%2人)").arg(group->groupName).arg(group->users.size()));
        cell->setIsChecked(group->checked);
    }
    return cell;
}

void QEVTipsSelectClassViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                              const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row == 0) {
        toggleSigelSelectUsersPage();
        return;
    }
    // Row 1, the second title, gives index -1 and so a null group: tapping it does nothing beyond
    // the deselect above.
    const auto group = m_classArray.value(indexPath.row - kTitleRows);
    if (!group)
        return;
    // The mark is flipped before the row is reloaded, since the new cell reads its tick from it.
    // Classes are appended in the order of ticking, so ticking the third and then the first yields
    // third, first; unticking one and ticking it again moves it to the end.
    group->checked = !group->checked;
    if (group->checked)
        m_selectedClass.append(group);
    else
        m_selectedClass.removeAll(group);
    updateRightBarButtonItem();
    tableView->reloadRowsAtIndexPaths({indexPath});
}

// Drops the list and the marks together and disables the confirm item. It does not redraw the
// rows, so a caller with ticks on show must reload the table itself.
void QEVTipsSelectClassViewController::clearSelectedClasses()
{
    m_selectedClass.clear();
    for (const auto& group : std::as_const(m_classArray))
        group->checked = false;
    updateRightBarButtonItem();
}

void QEVTipsSelectClassViewController::toggleSigelSelectUsersPage()
{
    // With nothing chosen there is nothing to lose, so the contact picker opens without a
    // question.
    if (m_selectedClass.isEmpty()) {
        pushUserPicker();
        clearSelectedClasses();
        return;
    }
    confirmFirst(QStringLiteral("将清空已选择接收班级，进入选择接收人列表"), this, [this] {
        clearSelectedClasses();
        // The ticks on show are redrawn before the next screen covers them, so coming back finds
        // the rows unticked.
        table()->reloadData();
        pushUserPicker();
    });
}

void QEVTipsSelectClassViewController::pushUserPicker()
{
    auto* picker = new QEVTipsMultiSelectUserViewController();
    // The contact picker gets its own copy of the completion and reports the chosen contacts
    // through it, not through this screen.
    picker->selectedContactsCompletion = selectedContactsCompletion;
    picker->setHidesBottomBarWhenPushed(true);
    // Without a navigation stack nobody would take the new picker over, so it is disposed of here.
    if (QEVNavigationViewController* navigation = navigationController())
        navigation->pushViewController(picker, true);
    else
        picker->deleteLater();
}

void QEVTipsSelectClassViewController::goBack()
{
    if (m_selectedClass.isEmpty()) {
        dismissViewController(true);
        return;
    }
    confirmFirst(QStringLiteral("将清空已选择接收班级"), this, [this] {
        // Only the list is emptied; marks left on the groups are reset by the next picker's
        // viewDidLoad().
        m_selectedClass.clear();
        dismissViewController(true);
    });
}

void QEVTipsSelectClassViewController::confirmSelected()
{
    if (m_selectedClass.isEmpty())
        return;
    // List and completion are copied into locals so that the closure below needs nothing from this
    // object.
    const ClassList chosen = m_selectedClass;
    const auto completion = selectedClassesCompletion;
    // This screen goes with its stack; the completion is held by the closure.
    dismissViewController(true, [completion, chosen] {
        if (completion)
            completion(chosen);
    });
}
