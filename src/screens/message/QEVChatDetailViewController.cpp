#include "screens/message/QEVChatDetailViewController.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/message/QEVModifyTopicTitleViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"
#include "ui/XButton.h"

#include <QLabel>

namespace Layout = QEVChatDetailLayout;

namespace {

const QString kGridIdentifier = QStringLiteral("ChatDetailCellId1");

QEVMessageDataHandler* chats() {
    return QEVMessageDataHandler::handler();
}

//! Up to eight participants, four to a line: avatar, remark name under it, and a button over
//! the avatar that carries the contact (null for someone the address book does not hold).
class MemberGridCell : public QEVTableViewCell {
public:
    explicit MemberGridCell(QWidget* parent = nullptr)
        : QEVTableViewCell(Style::Default, kGridIdentifier, parent) {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::white);
    }

    void setParticipants(const QList<qint64>& ids, qreal screenWidth,
                         const std::function<void(XButton*)>& tapped) {
        qDeleteAll(contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        const qreal side = Layout::avatarSize(screenWidth);
        const QFont font = QEVAppStyle::systemFont(13);
        QEVContactDataHandler* book = QEVContactDataHandler::handler();
        for (int i = 0; i < std::min<int>(int(ids.size()), Layout::kMaxAvatars); ++i) {
            const QEVContactUserPtr contact = book->getContact(ids.at(i));
            const QRectF frame(Layout::avatarOrigin(i, screenWidth), QSizeF(side, side));
            auto* avatar = new QEVImageView(contentView());
            avatar->setCornerRadius(5);
            avatar->setGeometry(frame.toRect());
            const bool isPublic = contact && contact->contactType == ContactType::PublicAccount;
            QEVImageLoader::shared()->setImage(
                avatar,
                Utils::smallAvatarURLFromURLString(contact ? contact->avatarAdress : QString()),
                QEVImages::named(isPublic ? QStringLiteral("Public")
                                          : QStringLiteral("Avatar_default_small")));
            const QString alias = contact ? contact->alias : QString();
            auto* name = new QLabel(alias, contentView());
            name->setFont(font);
            name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            name->setWordWrap(true);
            name->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
            const qreal nameHeight = qev_sizeWithFont(alias, font, QSizeF(side, side)).height();
            name->setGeometry(QRectF(frame.left(), frame.bottom(), side, nameHeight).toRect());
            auto* button = new XButton(contentView());
            button->setObj(QVariant::fromValue(contact));
            button->setGeometry(frame.toRect());
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            QObject::connect(button, &QPushButton::clicked, button,
                             [tapped, button] { tapped(button); });
            for (QWidget* w : {static_cast<QWidget*>(avatar), static_cast<QWidget*>(name),
                               static_cast<QWidget*>(button)})
                w->show();
        }
    }
};

} // namespace

QEVChatDetailViewController::QEVChatDetailViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_topic(chats()->topic())
    , m_isPersonalType(m_topic && m_topic->mReceiverType == TopicReceiverType::Contact) {
    setTitle(QStringLiteral("聊天详情"));
    connect(chats(), &QEVMessageDataHandler::topicChanged, this, [this] { followOpenTopic(); });
}

QEVChatDetailViewController::~QEVChatDetailViewController() = default;

void QEVChatDetailViewController::followOpenTopic() {
    m_topic = chats()->topic();
    // The conversation is gone (deleted, or the account signed out): nothing left to show.
    if (!m_topic) {
        if (isAppeared())
            goBack();
        return;
    }
    if (isViewLoaded())
        table()->reloadData();
}

void QEVChatDetailViewController::viewWillAppear(bool animated) {
    QEVTableViewController::viewWillAppear(animated);
    buildSections();
}

void QEVChatDetailViewController::viewDidAppear(bool animated) {
    QEVTableViewController::viewDidAppear(animated);
    if (!m_topic)
        goBack();
}

void QEVChatDetailViewController::buildSections() {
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
    button->setGeometry(10, 11, width - 20, 38);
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
    return int(m_sections.value(section).size());
}

QEVTableViewCell* QEVChatDetailViewController::memberGridCell(QEVTableView* tableView) {
    auto* cell =
        static_cast<MemberGridCell*>(tableView->dequeueReusableCellWithIdentifier(kGridIdentifier));
    if (!cell)
        cell = new MemberGridCell;
    QPointer<QEVChatDetailViewController> self = this;
    cell->setParticipants(m_topic ? m_topic->getContactIds() : QList<qint64>(),
                          QEVWindow::screenSize().width(), [self](XButton* button) {
                              if (self)
                                  self->avatarButtonClicked(button);
                          });
    return cell;
}

QEVTableViewCell*
QEVChatDetailViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                   const QEVIndexPath& indexPath) {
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
    return new QEVTableViewCell;
}

qreal QEVChatDetailViewController::heightForRowAtIndexPath(QEVTableView*,
                                                           const QEVIndexPath& indexPath) {
    const ChatDetailRow row = m_sections.value(indexPath.section).value(indexPath.row);
    if (row.contentType != ChatDetailRowType::MemberGrid)
        return 44;
    return Layout::gridHeight(m_topic ? int(m_topic->getContactIds().size()) : 0,
                              QEVWindow::screenSize().width());
}

void QEVChatDetailViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                          const QEVIndexPath& indexPath) {
    if (QEVTableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, true);
    switch (m_sections.value(indexPath.section).value(indexPath.row).contentType) {
    case ChatDetailRowType::SessionName:
        goModifyTopicTitlePage();
        break;
    case ChatDetailRowType::AllMembers:
        break;
    case ChatDetailRowType::SaveToContacts:
        saveToContacts();
        break;
    case ChatDetailRowType::ClearHistory:
        clearHistory();
        break;
    case ChatDetailRowType::MemberGrid:
    case ChatDetailRowType::PinSwitch:
        break;
    }
}

void QEVChatDetailViewController::goModifyTopicTitlePage() {
    if (!m_topic)
        return;
    if (m_topic->mReceiverType == TopicReceiverType::ClassGroup) {
        UtilsUI::showAlert(QStringLiteral("您不能修改预设班级的名称"));
        return;
    }
    pushWithBottomBarHidden(new QEVModifyTopicTitleViewController(m_topic));
}

void QEVChatDetailViewController::saveToContacts() {
    if (!m_topic || m_topic->mReceiverType != TopicReceiverType::MultiContact) {
        UtilsUI::showDeafultWithMessage(QStringLiteral("通讯录中已存在此消息"));
        return;
    }
    // The new group holds the participants the address book knows: the reply files the group
    // by their user ids, and the server by their entries' relation ids.
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    auto group = std::make_shared<QEVContactGroupCustom>();
    group->groupName = m_topic->mTopicTilte;
    QList<qint64> relationIds;
    for (const qint64 id : m_topic->getContactIds()) {
        if (const QEVContactUserPtr contact = book->getContact(id)) {
            group->users << contact;
            relationIds << contact->contactRelaID;
        }
    }
    book->setCurrentContact(group);
    QEVMessageHandler::handler()->quickCreateGroup(m_topic->mTopicTilte, relationIds);
}

void QEVChatDetailViewController::clearHistory() {
    if (!m_topic)
        return;
    const QString title = m_isPersonalType ? QStringLiteral("确定要清空聊天记录吗？")
                                           : QStringLiteral("确定要清空消息记录吗？");
    auto* sheet = new QEVActionSheet(title, QStringLiteral("取消"), QStringLiteral("确定"));
    QPointer<QEVChatDetailViewController> self = this;
    sheet->showInView(this, [self](int index) {
        if (self && index == 0 && self->m_topic)
            chats()->clearTopicMsg(self->m_topic, true);
    });
}

void QEVChatDetailViewController::toggleSwitch() {
    if (!m_topic)
        return;
    if (m_topic->isTop) {
        chats()->removeTopTopic(m_topic);
    } else if (!chats()->setTopicTop(m_topic)) {
        UtilsUI::showDeafultWithMessage(QStringLiteral("最多能置顶三条会话"));
        // Later: the switch that asked is still sending its change.
        QPointer<QEVChatDetailViewController> self = this;
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->table()->reloadData();
            },
            Qt::QueuedConnection);
    }
}

void QEVChatDetailViewController::goDeleteChat() {
    auto* sheet = new QEVActionSheet(QStringLiteral("确定要删除聊天吗？"), QStringLiteral("取消"),
                                     QStringLiteral("确定"));
    QPointer<QEVChatDetailViewController> self = this;
    sheet->showInView(this, [self](int index) {
        if (!self || index != 0)
            return;
        const std::shared_ptr<QEVTopic> topic = self->m_topic;
        QEVNavigationViewController* stack = self->navigationController();
        if (topic)
            chats()->deleteTopic(topic);
        if (stack)
            stack->popToRootViewController(true);
    });
}

void QEVChatDetailViewController::avatarButtonClicked(XButton* button) {
    if (!button)
        return;
    pushWithBottomBarHidden(
        new QEVContactDetailViewController(button->obj().value<QEVContactUserPtr>()));
}
