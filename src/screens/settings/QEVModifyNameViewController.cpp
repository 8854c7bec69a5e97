#include "screens/settings/QEVModifyNameViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVTextLimit.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QLineEdit>

QEVModifyNameViewController::QEVModifyNameViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("修改姓名"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyUserInfoUpdate2), this,
                    [this](const QVariant&) { modifyNameNofify(); });
    center->observe(QString::fromLatin1(QEVNotifyUserInfoUpdateFailed), this,
                    [this](const QVariant& object) {
                        if (!m_saveWait->isWaiting())
                            return;
                        m_saveWait->finish();
                        const QString text = object.toString();
                        UtilsUI::showAlert(text.isEmpty() ? QStringLiteral("保存失败") : text);
                    });
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        if (!text.isEmpty())
            showErrorMessage(text);
    });
}

QEVModifyNameViewController::~QEVModifyNameViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
    // The cell may never have been handed to the table.
    if (m_textFieldCell && !m_textFieldCell->parent())
        m_textFieldCell->deleteLater();
}

QEVSettingTextFieldCell* QEVModifyNameViewController::textFieldCell()
{
    if (!m_textFieldCell) {
        m_textFieldCell = new QEVSettingTextFieldCell;
        QLineEdit* field = m_textFieldCell->textField();
        field->setPlaceholderText(QStringLiteral("请输入您的名字"));
        field->setText(QEVSetting::sharedSetting()->userName());
        // Cut at whole characters: a pair of surrogates at the limit goes as one.
        QEVTextLimit::limit(field, kMaxNameLength);
    }
    return m_textFieldCell;
}

QEVBarButtonItem* QEVModifyNameViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("确定"), this, [this]() { goSave(); });
}

QEVTableViewCell* QEVModifyNameViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                     const QEVIndexPath&)
{
    return textFieldCell();
}

QWidget* QEVModifyNameViewController::footerView()
{
    const int width = QEVWindow::screenSize().width();
    auto* footer = new QWidget;
    footer->resize(width, 60);
    auto* label = new QLabel(QStringLiteral("让更多的人认识你，记住你"), footer);
    label->setGeometry(10, 5, width - 40, 20);
    QEVAutoresizing::setMask(label, QEVAutoresizing::FlexibleWidth);
    label->setFont(QEVAppStyle::systemFont(12));
    label->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    return footer;
}

void QEVModifyNameViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    textFieldCell()->textField()->setFocus();
}

void QEVModifyNameViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    textFieldCell()->textField()->clearFocus();
}

void QEVModifyNameViewController::goSave()
{
    QLineEdit* field = textFieldCell()->textField();
    const QString name = field->text();
    if (name.isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("请输入您的名字"));
        return;
    }
    if (!Utils::validateName(name)) {
        UtilsUI::showAlert(QStringLiteral("不支持特殊字符"));
        return;
    }
    field->clearFocus();
    m_saveWait->start(QEVMessageHandler::handler()->settingRequests().userInfoUpdateName(name));
}

void QEVModifyNameViewController::modifyNameNofify()
{
    m_saveWait->finish();
    QEVSetting::sharedSetting()->setUserName(textFieldCell()->textField()->text());
    goBack();
}
