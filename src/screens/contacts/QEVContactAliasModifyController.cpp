/*
 * Edits a contact's remark name in a table with a single text field row. goSave hands the typed
 * text to the contact requests and starts the reply wait with what they return. The wait then ends
 * in one of three ways: the success notification closes the screen, a failure notification with
 * the same ticket only stops waiting, and the wait's own failure signal also shows its text. The
 * cell is created lazily and reused for every access, so it holds the text being edited.
 */
#include "screens/contacts/QEVContactAliasModifyController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactUser.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVReplyWait.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVTextLimit.h"
#include "ui/UtilsUI.h"

#include <QLineEdit>

QEVContactAliasModifyController::QEVContactAliasModifyController(QEVContactUserPtr user,
                                                                 QWidget* parent)
    : QEVTableViewController(parent)
    , m_user(std::move(user))
{
    setTitle(QStringLiteral("修改备注名"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyModifyContactAlias), this,
                    [this](const QVariant&) { processNotify(); });
    // The connection shows the server's words; the screen stops waiting.
    center->observe(QString::fromLatin1(QEVNotifyModifyContactAliasFailed), this,
                    [this](const QVariant& object) {
                        // Only the failure of the change now waited for counts. While waiting on
                        // ticket 7, a failure carrying 6 is ignored and the wait goes on; with no
                        // wait running, every failure is ignored.
                        if (!m_saveWait->isWaiting()
                            || object.value<quint64>() != m_saveWait->ticket())
                            return;
                        m_saveWait->finish();
                        UtilsUI::hideWaitInView(this);
                    });
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        UtilsUI::hideWaitInView(this);
        // An empty text means there is nothing to tell, so only the wait goes away.
        if (!text.isEmpty())
            showErrorMessage(text);
    });
}

QEVContactAliasModifyController::~QEVContactAliasModifyController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
    // The cell may never have been handed to the table.
    if (m_textFieldCell && !m_textFieldCell->parent())
        m_textFieldCell->deleteLater();
}

QEVTableView* QEVContactAliasModifyController::table()
{
    QEVTableView* table = QEVTableViewController::table();
    table->setRowHeight(44);
    return table;
}

QEVSettingTextFieldCell* QEVContactAliasModifyController::textFieldCell()
{
    if (!m_textFieldCell) {
        // Made without a parent, so until the table adopts it the destructor has to delete it. The
        // QPointer turns null if the table deletes the cell first.
        m_textFieldCell = new QEVSettingTextFieldCell;
        QLineEdit* field = m_textFieldCell->textField();
        field->setPlaceholderText(QStringLiteral("请输入备注名"));
        field->setText(m_user ? m_user->alias : QString());
        QEVTextLimit::limit(field, kMaxAliasLength);
    }
    return m_textFieldCell;
}

QEVBarButtonItem* QEVContactAliasModifyController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("确定"), this, [this]() { goSave(); });
}

QEVTableViewCell* QEVContactAliasModifyController::cellForRowAtIndexPath(QEVTableView*,
                                                                         const QEVIndexPath&)
{
    // The same cell is returned each time instead of a dequeued one, so a reload keeps what was
    // typed.
    return textFieldCell();
}

void QEVContactAliasModifyController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    textFieldCell()->textField()->setFocus();
}

void QEVContactAliasModifyController::scrollViewWillBeginDragging(QEVScrollView*)
{
    // Dragging ends the editing but leaves the text in place.
    textFieldCell()->textField()->clearFocus();
}

void QEVContactAliasModifyController::goSave()
{
    QLineEdit* field = textFieldCell()->textField();
    // Spaces are a name too: the text goes as typed.
    const QString alias = field->text();
    if (alias.isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("请输入备注名"));
        return;
    }
    field->clearFocus();
    // The wait view goes up before the request is sent, so that a failure reported at once can
    // still remove it.
    UtilsUI::showWaitInView(this, UtilsUI::defaultWaitText());
    m_saveWait->start(QEVMessageHandler::handler()->contactRequests().modifyContactWithRelaId(
        m_user ? m_user->contactRelaID : 0, alias));
}

void QEVContactAliasModifyController::processNotify()
{
    // The wait is finished before the screen leaves, and goBack comes last, so nothing here
    // touches the screen after it was asked to close.
    m_saveWait->finish();
    UtilsUI::hideWaitInView(this);
    goBack();
}
