/*
 * Shows the details of the chat that the message handler holds open and carries out their actions.
 * buildSections() turns the topic into m_sections, and the table's callbacks look each row up
 * there and branch on its type. The topic can be replaced or vanish at any time through
 * topicChanged, so the actions test m_topic again when they run. Saving to contacts is
 * asynchronous: m_saveWait holds the request's ticket until a matching notification or a failure
 * ends the wait.
 */
#include "screens/message/QEVChatDetailViewController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactGridsViewController.h"
#include "screens/message/QEVModifyTopicTitleViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVButton.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace Layout = QEVChatDetailLayout;

namespace {

// The cell's constructor and memberGridCell() must use the same identifier, or a grid cell would
// not be found for reuse.
const QString kGridIdentifier = QStringLiteral("ChatDetailCellId1");

QEVMessageDataHandler* chats() {
    return QEVMessageDataHandler::handler();
}

//! Up to eight participants, four to a line, painted by the shared avatar grid.
class MemberGridCell : public QEVTableViewCell {
public:
    MemberGridCell()
        : QEVTableViewCell(Style::Default, kGridIdentifier)
        , m_grid(new QEVAvatarGridView(contentView())) {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::white);
    }
    QEVAvatarGridView* grid() const { return m_grid; }

protected:
    void layoutSubviews() override {
        // The base class lays out first, so the grid takes the content view's final size.
        QEVTableViewCell::layoutSubviews();
        m_grid->setGeometry(contentView()->rect());
    }

private:
    QEVAvatarGridView* m_grid;
};

} // namespace

QEVChatDetailViewController::QEVChatDetailViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_topic(chats()->topic())
    , m_isPersonalType(m_topic && m_topic->mReceiverType == TopicReceiverType::Contact) {
    setTitle(QStringLiteral("聊天详情"));
    connect(chats(), &QEVMessageDataHandler::topicChanged, this, [this] { followOpenTopic(); });
    m_saveWait = new QEVReplyWait(this);
    // A failure also ends the waiting display; an empty text means there is nothing to tell the
    // user.
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        hideWait();
        if (!text.isEmpty())
            showErrorMessage(text);
    });
    // The service's own words say it was saved.
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyQuickGroupCreated), this, [this](const QVariant& object) {
            // The notification goes to every observer, so its ticket is compared with this
            // screen's own request. One for another request leaves the wait running.
            if (m_saveWait->isWaiting() && object.value<quint64>() == m_saveWait->ticket()) {
                m_saveWait->finish();
                hideWait();
            }
        });
}

QEVChatDetailViewController::~QEVChatDetailViewController() {
    // A screen closed during a save would otherwise leave its waiting display behind.
    hideWait();
}

void QEVChatDetailViewController::followOpenTopic() {
    m_topic = chats()->topic();
    // The conversation is gone (deleted, or the account signed out): nothing left to show.
    if (!m_topic) {
        // A screen not yet in view does not leave here; viewDidAppear() finds the null topic and
        // goes back then.
        if (isAppeared())
            goBack();
        return;
    }
    // Only the cells are made afresh, over the same m_sections. The pin state, the avatars and the
    // grid's height are read from the new topic, while the row texts stay until buildSections()
    // runs.
    if (isViewLoaded())
        table()->reloadData();
}

void QEVChatDetailViewController::viewWillAppear(bool animated) {
    QEVTableViewController::viewWillAppear(animated);
    // Built at each appearance, so a title changed on a screen pushed from here is read again on
    // the way back.
    buildSections();
}

void QEVChatDetailViewController::viewDidAppear(bool animated) {
    QEVTableViewController::viewDidAppear(animated);
    if (!m_topic)
        goBack();
}

void QEVChatDetailViewController::buildSections() {
    // Without a topic the table is emptied, so no row refers to a conversation that is gone.
    m_sections = m_topic ? Layout::sections(m_isPersonalType, int(m_topic->getContactIds().size()),
                                            m_topic->mTopicTilte)
                         : QList<ChatDetailSection>();
    table()->reloadData();
}

QWidget* QEVChatDetailViewController::footerView() {
    const int width = QEVWindow::screenSize().width();
    auto* footer = new QWidget;
    footer->resize(width, 60);
    auto* button = new QEVButton(footer);
    // Margins of 10 at the sides and 11 above and below: 11 + 38 + 11 makes the footer's 60. The
    // flexible width keeps the side margins when the footer is stretched.
    button->setGeometry(10, 11, width - 20, 38);
    QEVAutoresizing::setMask(button, QEVAutoresizing::FlexibleWidth);
    button->setBackgroundImage(QPixmap::fromImage(Utils::buttonRedColorImage()));
    button->setText(QStringLiteral("删除聊天"));
    button->setTitleColor(Qt::white);
    button->setFont(QEVAppStyle::systemFont(17));
    connect(button, &QAbstractButton::clicked, this, [this] { goDeleteChat(); });
    return footer;
}

int QEVChatDetailViewController::numberOfSectionsInTableView(QEVTableView*) {
    return int(m_sections.size());
}

int QEVChatDetailViewController::numberOfRowsInSection(QEVTableView*, int section) {
    // value() gives an empty section for an index out of range, hence 0 rows rather than a failed
    // assertion.
    return int(m_sections.value(section).size());
}

QEVTableViewCell* QEVChatDetailViewController::memberGridCell(QEVTableView* tableView) {
    // The cast holds because MemberGridCell is the class created with this identifier.
    auto* cell =
        static_cast<MemberGridCell*>(tableView->dequeueReusableCellWithIdentifier(kGridIdentifier));
    if (!cell) {
        cell = new MemberGridCell;
        // Connected only when the cell is created; connecting at each reuse would open the
        // contact's details several times for one tap.
        connect(cell->grid(), &QEVAvatarGridView::avatarClicked, this,
                &QEVChatDetailViewController::avatarButtonClicked);
    }
    const QList<qint64> ids = m_topic ? m_topic->getContactIds() : QList<qint64>();
    // Kept in the order of the grid's items, because avatarButtonClicked() gets only an index and
    // looks the contact up here.
    m_members = QEVContactGridsViewController::participants(ids.mid(0, Layout::kMaxAvatars));
    QList<QEVAvatarGridView::Item> items;
    for (const QEVContactUserPtr& contact : std::as_const(m_members))
        items << QEVContactGridsViewController::gridItem(contact);
    // The same screen width goes into heightForRowAtIndexPath(), so the lines of avatars fit the
    // row.
    cell->grid()->setMetrics(Layout::gridMetrics(QEVWindow::screenSize().width()));
    cell->grid()->setItems(std::move(items));
    m_grid = cell->grid();
    return cell;
}

QEVTableViewCell*
QEVChatDetailViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                   const QEVIndexPath& indexPath) {
    // A path out of range gives a default row, whose type is MemberGrid.
    const ChatDetailRow row = m_sections.value(indexPath.section).value(indexPath.row);
    switch (row.contentType) {
    case ChatDetailRowType::MemberGrid:
        return memberGridCell(tableView);
    case ChatDetailRowType::AllMembers: {
        auto* cell = new QEVSettingTitleSelectCell;
        cell->titleLabel()->setText(row.title);
        return cell;
    }
    case ChatDetailRowType::PinSwitch: {
        auto* cell = new QEVSettingTitleSwitchCell;
        cell->titleLabel()->setText(row.title);
        cell->aSwitch()->setChecked(m_topic && m_topic->isTop);
        // Connected after setChecked(), so showing the present state does not count as a tap and
        // change the pin.
        connect(cell->aSwitch(), &QAbstractButton::toggled, this, [this] { toggleSwitch(); });
        return cell;
    }
    case ChatDetailRowType::SessionName:
    case ChatDetailRowType::SaveToContacts:
    case ChatDetailRowType::ClearHistory: {
        auto* cell = new QEVSettingTitleContentSelectCell;
        cell->titleLabel()->setText(row.title);
        cell->contentLabel()->setText(row.content);
        return cell;
    }
    }
    // Reached only by a value outside the enumeration, since each named type returns above.
    return new QEVTableViewCell;
}

qreal QEVChatDetailViewController::heightForRowAtIndexPath(QEVTableView*,
                                                           const QEVIndexPath& indexPath) {
    const ChatDetailRow row = m_sections.value(indexPath.section).value(indexPath.row);
    if (row.contentType != ChatDetailRowType::MemberGrid)
        return 44;
    // The full number of participants is passed; gridHeight() itself limits it to those shown.
    return Layout::gridHeight(m_topic ? int(m_topic->getContactIds().size()) : 0,
                              QEVWindow::screenSize().width());
}

void QEVChatDetailViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                          const QEVIndexPath& indexPath) {
    // The table may have no cell for the path, so the result is tested. Clearing the selection
    // keeps the row from staying highlighted after its action.
    if (QEVTableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, true);
    switch (m_sections.value(indexPath.section).value(indexPath.row).contentType) {
    case ChatDetailRowType::SessionName:
        goModifyTopicTitlePage();
        break;
    case ChatDetailRowType::AllMembers:
        if (m_topic)
            pushWithBottomBarHidden(new QEVContactGridsViewController(m_topic));
        break;
    case ChatDetailRowType::SaveToContacts:
        saveToContacts();
        break;
    case ChatDetailRowType::ClearHistory:
        clearHistory();
        break;
    // These rows do nothing when selected: the avatars and the switch report their own taps.
    case ChatDetailRowType::MemberGrid:
    case ChatDetailRowType::PinSwitch:
        break;
    }
}

void QEVChatDetailViewController::goModifyTopicTitlePage() {
    if (!m_topic)
        return;
    // Preset class groups keep their names, so the user gets an alert instead of the editing
    // screen.
    if (m_topic->mReceiverType == TopicReceiverType::ClassGroup) {
        UtilsUI::showAlert(QStringLiteral("您不能修改预设班级的名称"));
        return;
    }
    pushWithBottomBarHidden(new QEVModifyTopicTitleViewController(m_topic));
}

void QEVChatDetailViewController::saveToContacts() {
    // Only a chat of the MultiContact type can become a new group; other types, and a missing
    // topic, get the message that it is already in the address book.
    if (!m_topic || m_topic->mReceiverType != TopicReceiverType::MultiContact) {
        UtilsUI::showDeafultWithMessage(QStringLiteral("通讯录中已存在此消息"));
        return;
    }
    // One save at a time: the first one's answer says how it went.
    if (m_saveWait->isWaiting())
        return;
    // The new group holds the participants the address book knows: the reply files the group
    // by their user ids, and the server by their entries' relation ids.
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    auto group = std::make_shared<QEVContactGroupCustom>();
    group->groupName = m_topic->mTopicTilte;
    QList<qint64> relationIds;
    for (const qint64 id : m_topic->getContactIds()) {
        // A participant the address book does not know is left out of both lists, so users and
        // relation ids stay the same length and in the same order.
        if (const QEVContactUserPtr contact = book->getContact(id)) {
            group->users << contact;
            relationIds << contact->contactRelaID;
        }
    }
    // The group and the waiting display are both in place before the request starts, so an answer
    // or a failure finds them however soon it comes.
    book->setCurrentContact(group);
    showWait();
    m_saveWait->start(
        QEVMessageHandler::handler()->contactRequests().quickCreateGroup(m_topic->mTopicTilte, relationIds));
}

void QEVChatDetailViewController::clearHistory() {
    if (!m_topic)
        return;
    const QString title = m_isPersonalType ? QStringLiteral("确定要清空聊天记录吗？")
                                           : QStringLiteral("确定要清空消息记录吗？");
    auto* sheet = new QEVActionSheet(title, QStringLiteral("取消"), QStringLiteral("确定"));
    QPointer<QEVChatDetailViewController> self = this;
    sheet->showInView(this, [self](int index) {
        // While the sheet is open the screen can be destroyed or its topic can go, so both are
        // tested when the answer arrives. Index 0 is the confirming button.
        if (self && index == 0 && self->m_topic)
            chats()->clearTopicMsg(self->m_topic, true);
    });
}

void QEVChatDetailViewController::toggleSwitch() {
    if (!m_topic)
        return;
    // The topic's isTop decides the direction, not the switch: a pinned topic is unpinned, another
    // one is pinned if the handler accepts it.
    if (m_topic->isTop) {
        chats()->removeTopTopic(m_topic);
    } else if (!chats()->setTopicTop(m_topic)) {
        UtilsUI::showDeafultWithMessage(QStringLiteral("最多能置顶三条会话"));
        // The switch has already flipped although the pin was refused. Rebuilding its cell sets it
        // from isTop again; the reload is put off because this code still runs inside the switch's
        // own signal.
        reloadTableLater();
    }
}

void QEVChatDetailViewController::goDeleteChat() {
    auto* sheet = new QEVActionSheet(QStringLiteral("确定要删除聊天吗？"), QStringLiteral("取消"),
                                     QStringLiteral("确定"));
    QPointer<QEVChatDetailViewController> self = this;
    sheet->showInView(this, [self](int index) {
        if (!self || index != 0)
            return;
        // Topic and navigation stack are fetched before the deletion, which can trigger
        // followOpenTopic(): that clears m_topic and may take this screen off the stack. The local
        // pointer keeps the topic alive through the call.
        const std::shared_ptr<QEVTopic> topic = self->m_topic;
        QEVNavigationViewController* stack = self->navigationController();
        if (topic)
            chats()->deleteTopic(topic);
        // Goes to the root even when the topic was already gone, since the chat's own screen below
        // has nothing to show either.
        if (stack)
            stack->popToRootViewController(true);
    });
}

QEVAvatarGridView* QEVChatDetailViewController::gridView() const {
    return m_grid;
}

void QEVChatDetailViewController::avatarButtonClicked(int index) {
    // The index refers to the members of the last grid built; one outside them is ignored.
    if (index < 0 || index >= m_members.size())
        return;
    pushWithBottomBarHidden(new QEVContactDetailViewController(m_members.at(index)));
}
