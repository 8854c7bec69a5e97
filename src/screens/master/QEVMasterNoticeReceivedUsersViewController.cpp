/*
 * Lets the administrator pick receivers from one school and hands the choice back after the picker
 * has closed. Marks and fold flags live on the shared school, class and person records, while the
 * controller keeps the chosen list and whether the section is open. Taps change a record first and
 * then run selectionChanged(), which derives the school's state, rebuilds the list, refreshes the
 * strip if there is one and reloads the table. Set the school before the view appears, since
 * appearing clears the marks and draws the rows from it.
 */
#include "screens/master/QEVMasterNoticeReceivedUsersViewController.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVMasterContactHeaderView.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/master/QEVMasterMutiContactCell.h"
#include "screens/master/QEVMasterSelectedReceiveUserViewController.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace Selection = QEVMasterReceiverSelection;
namespace State = RecipientSelectionState;

QEVMasterNoticeReceivedUsersViewController::QEVMasterNoticeReceivedUsersViewController(
    QWidget* parent)
    : QEVTableViewController(parent)
{
    QEVContactDataHandler::handler()->clearCheckedAll();
}

QEVMasterNoticeReceivedUsersViewController::~QEVMasterNoticeReceivedUsersViewController()
{
    // The table may still be alive here, as Qt deletes child widgets in the base destructor, after
    // this class's members are gone. Cutting both links keeps it from calling back into a
    // half-destroyed controller.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QList<QEVMasterContactClassPtr> QEVMasterNoticeReceivedUsersViewController::classes() const
{
    // The list is a copy, but its pointers are shared, so changing a class through it changes the
    // school's own record. No school and an absent class list both read as empty, and value(index)
    // on the result gives null for a bad index, which the callers test for.
    return m_school ? m_school->classes.value_or(QList<QEVMasterContactClassPtr>{})
                    : QList<QEVMasterContactClassPtr>{};
}

QEVTableView* QEVMasterNoticeReceivedUsersViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(QEVMasterMutiContactCell::kRowHeight);
        // Registered together with the table's creation because viewForHeaderInSection() casts the
        // dequeued header without a check.
        QEVMasterContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

QEVBarButtonItem* QEVMasterNoticeReceivedUsersViewController::rightBarButtonItem()
{
    auto* item = QEVBarButtonItem::withTitle(QStringLiteral("确定"), this);
    item->onTriggered(this, [this] { confirmSelected(); });
    return item;
}

void QEVMasterNoticeReceivedUsersViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择接收人"));
}

void QEVMasterNoticeReceivedUsersViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    // A picker never opens with an earlier choice; fold flags stay as they were.
    if (m_school)
        m_school->setSchoolState(State::None);
    for (const auto& cls : classes())
        cls->setClassState(State::None);
    m_selectedGroups.clear();
    if (m_strip)
        m_strip->setGroups({});
    // Comes last, so that the rows and the header are built from the cleared states.
    table()->reloadData();
}

void QEVMasterNoticeReceivedUsersViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

int QEVMasterNoticeReceivedUsersViewController::numberOfRowsInSection(QEVTableView*, int)
{
    // A folded section has no rows but keeps its header, which is what the user taps to open it.
    // The section starts folded.
    return m_sectionOpen ? int(classes().size()) : 0;
}

qreal QEVMasterNoticeReceivedUsersViewController::heightForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    // Shares the null test with the cell method: a row without a class gets a blank cell of the
    // standard height.
    const auto cls = classes().value(indexPath.row);
    return cls ? QEVMasterMutiContactCell::heightForCellWithContact(*cls)
               : qreal(QEVMasterMutiContactCell::kRowHeight);
}

QEVTableViewCell* QEVMasterNoticeReceivedUsersViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    // Rows are not reused: each carries its people as sub-rows.
    auto* cell = new QEVMasterMutiContactCell();
    const int index = indexPath.row;
    const auto cls = classes().value(index);
    if (!cls)
        return cell;
    const QList<QEVMasterContactUserPtr> users = cls->contacts.value_or(QList<QEVMasterContactUserPtr>{});
    // A class named "A" with 3 people reads "A(3人)"; without a people list the count is 0.
    cell->nameLabel()->setText(QStringLiteral("%1(%2人)").arg(cls->className).arg(users.size()));
    cell->setIsExpand(cls->isExpand);
    cell->setCellState(cls->classState());
    cell->setSubContacts(users);
    QPointer<QEVMasterNoticeReceivedUsersViewController> self = this;
    // The callbacks hold the row's index and a guarded pointer, not the class itself. A call after
    // the controller is gone does nothing, and the handlers look the index up again and ignore one
    // that no longer fits.
    cell->checkedButtonPressedCompletion = [self, index](quint64 state) {
        if (self)
            self->classCheckChanged(index, state);
    };
    cell->selectedSubCellCompletion = [self, index](int user) {
        if (self)
            self->userTapped(index, user);
    };
    return cell;
}

qreal QEVMasterNoticeReceivedUsersViewController::heightForHeaderInSection(QEVTableView*, int)
{
    return QEVMasterContactHeaderView::heightForHeaderView();
}

QWidget* QEVMasterNoticeReceivedUsersViewController::viewForHeaderInSection(QEVTableView* tableView,
                                                                            int)
{
    auto* header = static_cast<QEVMasterContactHeaderView*>(
        tableView->dequeueReusableHeaderFooterViewWithIdentifier(
            QString::fromLatin1(QEVMasterContactHeaderView::kReuseIdentifier)));
    // Without a school the header stays untitled and unchecked.
    header->setTitle(m_school ? m_school->schoolName : QString());
    header->setHeaderViewState(m_school ? m_school->schoolState() : quint64(State::None));
    QPointer<QEVMasterNoticeReceivedUsersViewController> self = this;
    // Headers are reused, so title, state and both callbacks are set again on each request.
    header->setTapBlock([self] {
        if (self)
            self->toggleSection();
    });
    header->setCheckedButtonCompletion([self](quint64 state) {
        if (self)
            self->schoolCheckChanged(state);
    });
    return header;
}

void QEVMasterNoticeReceivedUsersViewController::didSelectRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    const auto cls = classes().value(indexPath.row);
    if (!cls)
        return;
    cls->isExpand = !cls->isExpand;
    // The row has to be reloaded rather than repainted, because its height is worked out from the
    // class record that has just changed.
    tableView->reloadRowsAtIndexPaths({indexPath});
}

void QEVMasterNoticeReceivedUsersViewController::toggleSection()
{
    m_sectionOpen = !m_sectionOpen;
    table()->reloadSections({0});
}

void QEVMasterNoticeReceivedUsersViewController::selectionChanged()
{
    if (m_school) {
        // The state must be set before chosenList() runs, as that reads it to decide between the
        // school as one item and its parts. With class A fully marked and 1 of 2 people marked in
        // class B, the school is Some and the list is A plus that person; marking the second
        // person turns B and the school to All, and the list shrinks to the school alone.
        m_school->setSchoolState(Selection::schoolStateFromClasses(*m_school));
        m_selectedGroups = Selection::chosenList(*m_school, m_school);
    }
    if (m_strip) {
        QList<QEVMasterSelectedReceiveUserViewController::Entry> entries;
        // Classes and people become strip entries; the school item matches neither branch, so
        // choosing the whole school gives the strip an empty list.
        for (const auto& item : std::as_const(m_selectedGroups)) {
            if (const auto* cls = std::get_if<QEVMasterContactClassPtr>(&item))
                entries << *cls;
            else if (const auto* user = std::get_if<QEVMasterContactUserPtr>(&item))
                entries << *user;
        }
        m_strip->setGroups(entries);
    }
    table()->reloadData();
}

void QEVMasterNoticeReceivedUsersViewController::schoolCheckChanged(quint64 state)
{
    if (!m_school)
        return;
    // selectionChanged() works the school's state out again from its classes, so the value set
    // here lasts only as far as the class states agree with it.
    m_school->setSchoolState(state);
    selectionChanged();
}

void QEVMasterNoticeReceivedUsersViewController::classCheckChanged(int index, quint64 state)
{
    const auto cls = classes().value(index);
    if (!cls)
        return;
    cls->setClassState(state);
    // The requested state is replaced by the one the people's marks bear out. A class without
    // people therefore ends as None even when All was asked for.
    cls->setClassState(Selection::classStateFromUsers(*cls));
    selectionChanged();
}

void QEVMasterNoticeReceivedUsersViewController::userTapped(int classIndex, int userIndex)
{
    const auto cls = classes().value(classIndex);
    if (!cls)
        return;
    const auto user = cls->contacts.value_or(QList<QEVMasterContactUserPtr>{}).value(userIndex);
    if (!user)
        return;
    user->isChecked = !user->isChecked;
    // The class to update is found by the person's own classId, not by the tapped row, and the
    // search stops at the first match. Its state must be renewed before selectionChanged(), which
    // reads class states and does not count the marks again.
    for (const auto& owner : classes()) {
        if (owner->classId == user->classId) {
            owner->setClassState(Selection::classStateFromUsers(*owner));
            break;
        }
    }
    selectionChanged();
}

void QEVMasterNoticeReceivedUsersViewController::confirmSelected()
{
    // Both are copied because the callback runs once the picker has closed, when this controller
    // may be gone. The lambda must not capture `this`; the shared pointers in the list keep the
    // chosen records alive.
    const ItemList chosen = m_selectedGroups;
    const auto completion = selectedReceivedUserCompletion;
    dismissViewController(true, [completion, chosen] {
        if (completion)
            completion(chosen);
    });
}

QEVMasterSelectedReceiveUserViewController*
QEVMasterNoticeReceivedUsersViewController::selectedReceiveUserViewController()
{
    if (!m_strip) {
        m_strip = new QEVMasterSelectedReceiveUserViewController(this);
        connect(m_strip, &QEVMasterSelectedReceiveUserViewController::doMasterConfirmNormal, this,
                &QEVMasterNoticeReceivedUsersViewController::doMasterConfirmNormal);
        connect(m_strip,
                &QEVMasterSelectedReceiveUserViewController::updateUIWithCancelSelectedMasterClass,
                this, &QEVMasterNoticeReceivedUsersViewController::cancelSelectedClass);
    }
    return m_strip;
}

QWidget* QEVMasterNoticeReceivedUsersViewController::footerView()
{
    if (!m_footerView) {
        m_footerView = new QWidget(this);
        const int bar = QEVMasterSelectedReceiveUserViewController::kHeight;
        m_footerView->setGeometry(0, height() - bar, width(), bar);
        auto* background = new QEVImageView(m_footerView);
        background->setImage(QEVImages::named(QStringLiteral("TabBarBg")));
        background->setGeometry(m_footerView->rect());
        QEVMasterSelectedReceiveUserViewController* strip = selectedReceiveUserViewController();
        // In Qt a widget is hidden when its parent changes, hence the show() below. Added after
        // the background, the strip lies above it.
        strip->setParent(m_footerView);
        strip->setGeometry(0, 5, width(), bar);
        strip->show();
        m_footerView->show();
    }
    return m_footerView;
}

void QEVMasterNoticeReceivedUsersViewController::cancelSelectedClass(
    const std::shared_ptr<QEVMasterContactClass>& cls)
{
    // The class must be in the chosen list as the very same object. When the whole school is
    // chosen the list holds the school alone, so no class is found and nothing changes.
    const bool chosen = std::any_of(m_selectedGroups.cbegin(), m_selectedGroups.cend(),
                                    [&cls](const auto& item) {
                                        const auto* c = std::get_if<QEVMasterContactClassPtr>(&item);
                                        return c && *c == cls;
                                    });
    if (!chosen || !cls)
        return;
    // Chosen entries with the same classId are cleared together. selectionChanged() has to wait
    // until the loop ends, because it replaces the list being walked.
    for (const auto& item : std::as_const(m_selectedGroups)) {
        const auto* c = std::get_if<QEVMasterContactClassPtr>(&item);
        if (c && (*c)->classId == cls->classId)
            (*c)->setClassState(State::None);
    }
    selectionChanged();
}

void QEVMasterNoticeReceivedUsersViewController::doMasterConfirmNormal()
{
    // Captures nothing, as this controller may be gone by then; the navigation stack is looked up
    // after closing, so the post screen opens over whatever is on top at that point.
    dismissViewController(true, [] {
        QEVNavigationViewController* stack = UtilsUI::navigationController();
        if (!stack || !stack->topViewController())
            return;
        auto* post = new QEVPostTopicViewController();
        post->setIsMasterTopic(true);
        post->setTitle(QStringLiteral("管理员通知"));
        post->setHidesBottomBarWhenPushed(true);
        stack->topViewController()->presentViewController(new QEVNavigationViewController(post),
                                                          true);
    });
}
