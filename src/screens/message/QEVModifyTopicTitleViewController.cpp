#include "screens/message/QEVModifyTopicTitleViewController.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroup.h"
#include "entity/QEVTopic.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTextLimit.h"
#include "ui/UtilsUI.h"

#include <QLineEdit>

namespace {
const QString kFieldIdentifier = QStringLiteral("ModifyTopicTitleCell");
}

QEVModifyTopicTitleViewController::QEVModifyTopicTitleViewController(
    std::shared_ptr<QEVTopic> topic, QWidget* parent)
    : QEVTableViewController(parent)
    , m_topic(std::move(topic)) {
    setTitle(QStringLiteral("修改会话名称"));
}

QEVModifyTopicTitleViewController::~QEVModifyTopicTitleViewController() = default;

QString QEVModifyTopicTitleViewController::fullTitle(const QEVTopic& topic) {
    if (topic.mReceiverType == TopicReceiverType::CustomGroup) {
        const QEVContactGroupPtr group =
            QEVContactDataHandler::handler()->getGroup(topic.mReceiverId, topic.mReceiverType);
        // The list cuts a long group name to its width; a title renamed since stands as it is.
        if (group && group->groupName.startsWith(topic.mTopicTilte))
            return group->groupName;
    }
    return topic.mTopicTilte;
}

QLineEdit* QEVModifyTopicTitleViewController::textField() {
    if (!m_textField) {
        m_textField = new QLineEdit(this);
        m_textField->hide();
        m_textField->setGeometry(10, 0, 280, 44);
        m_textField->setFrame(false);
        m_textField->setStyleSheet(QStringLiteral("background: transparent;"));
        m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_textField->setPlaceholderText(QStringLiteral("请输入新会话名称"));
        m_textField->setClearButtonEnabled(true);
        m_textField->setFont(QEVAppStyle::systemFont(14));
        m_textField->setText(m_topic ? fullTitle(*m_topic) : QString());
        QEVTextLimit::limit(m_textField, kMaxTitleLength);
        connect(m_textField, &QLineEdit::returnPressed, this, [this] { goSave(); });
    }
    return m_textField;
}

QEVBarButtonItem* QEVModifyTopicTitleViewController::rightBarButtonItem() {
    QPointer<QEVModifyTopicTitleViewController> self = this;
    return UtilsUI::buttonItemWithTitle(QStringLiteral("确定"), this, [self] {
        if (self)
            self->goSave();
    });
}

QEVTableViewCell* QEVModifyTopicTitleViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                           const QEVIndexPath&) {
    QEVTableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kFieldIdentifier);
    if (!cell) {
        cell = new QEVTableViewCell(QEVTableViewCell::Style::Default, kFieldIdentifier);
        cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
        cell->setBackgroundColor(Qt::white);
    }
    // The field belongs to this screen; the row only shows it.
    textField()->setParent(cell->contentView());
    textField()->setGeometry(10, 0, 280, 44);
    textField()->show();
    return cell;
}

void QEVModifyTopicTitleViewController::viewDidAppear(bool animated) {
    QEVTableViewController::viewDidAppear(animated);
    textField()->setFocus();
}

void QEVModifyTopicTitleViewController::scrollViewWillBeginDragging(QEVScrollView*) {
    textField()->clearFocus();
}

void QEVModifyTopicTitleViewController::goSave() {
    const QString text = textField()->text();
    if (text.isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("会话名称不能为空"));
        return;
    }
    if (!Utils::validateName(text)) {
        UtilsUI::showAlert(QStringLiteral("不支持特殊字符"));
        return;
    }
    if (m_topic) {
        // The name is this phone's own: nothing goes to the server.
        m_topic->mTopicTilte = text;
        QEVMessageDataHandler::handler()->renameTopicWithId(m_topic->mTopicId, text);
    }
    goBack();
}
