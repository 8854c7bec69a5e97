/*
 * Composes and sends administrator notices on top of the list screen inherited from the base
 * class. The panel's two buttons lead to addContacts(), which opens a receiver picker, and send(),
 * which checks and passes on the text. Between the two, the choice is held as receiver ids plus a
 * school id, which are set and cleared together with the receiver text on the panel.
 */
#include "screens/master/QEVMasterNoticeViewController.h"

#include "entity/QEVMasterContactSchool.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMasterContactHandler.h"
#include "model/models/QEVMasterTipsModel.h"
#include "screens/master/QEVMasterNoticeReceivedUsersViewController.h"
#include "screens/master/QEVMasterSchoolListViewController.h"
#include "screens/tips/QEVSendHomeWorkHeaderView.h"
#include "screens/tips/QEVTipsComposeRules.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QJsonObject>
#include <QPlainTextEdit>

namespace Selection = QEVMasterReceiverSelection;

QEVMasterNoticeViewController::QEVMasterNoticeViewController(QWidget* parent)
    : QEVMasterMessageListViewController(QStringLiteral("发管理员通知"), parent)
{
}

void QEVMasterNoticeViewController::requestPage(qint64 lastMsgId)
{
    masterModel()->requestMasterTipsWithLastMsgId(lastMsgId);
}

QEVSendHomeWorkHeaderView* QEVMasterNoticeViewController::tableHeaderView()
{
    if (!m_header) {
        m_header = new QEVSendHomeWorkHeaderView(this);
        m_header->setGeometry(0, 0, QEVWindow::screenSize().width(),
                              QEVSendHomeWorkHeaderView::kHeight);
        m_header->hide();
    }
    return m_header;
}

void QEVMasterNoticeViewController::viewDidLoad()
{
    QPointer<QEVMasterNoticeViewController> self = this;
    // The panel's callbacks hold a guarded pointer, so a call that comes after this controller is
    // gone does nothing.
    tableHeaderView()->sendBlock = [self] {
        if (self)
            self->send();
    };
    tableHeaderView()->addBlock = [self] {
        if (self)
            self->addContacts();
    };
    QEVMasterMessageListViewController::viewDidLoad();
}

void QEVMasterNoticeViewController::send()
{
    QEVSendHomeWorkHeaderView* header = tableHeaderView();
    header->contentTextView()->clearFocus();
    const bool chosen =
        m_receiverIds && !(m_receiverIds->classIds.isEmpty() && m_receiverIds->members.isEmpty());
    // A choice without ids counts as none; the checks are the teacher composers'.
    const QString refusal = QEVTipsComposeRules::sendRefusal(chosen, header->content());
    // m_receiverIds is dereferenced further down, so sendRefusal() has to answer a missing choice
    // with a non-empty text. A refusal keeps the text and the choice, and the user can correct
    // them.
    if (!refusal.isEmpty()) {
        showErrorMessage(refusal);
        return;
    }
    // The two-argument arg() fills both places in one pass, so a "%2" inside the user name is left
    // as it is. The ":" before the content is the mark after which QEVMasterNoticeCell copies.
    const QString text = QStringLiteral("%1发了管理员通知:%2")
                             .arg(QEVSetting::sharedSetting()->userName(), header->content());
    masterModel()->sendMasterTipsWithContent(text, Selection::receiversObject(*m_receiverIds),
                                             m_schoolId);
    table()->reloadData();
    // Cleared after the call above, which still reads both the ids and the school. The outcome of
    // the send is not looked at here.
    m_schoolId = 0;
    m_receiverIds.reset();
    header->setContent(QString());
    header->setReceiver(QEVTipsComposeRules::noReceiverText());
}

void QEVMasterNoticeViewController::dropChoice()
{
    // Unlike the clearing in send(), this leaves the typed text in the panel.
    m_schoolId = 0;
    m_receiverIds.reset();
    tableHeaderView()->setReceiver(QEVTipsComposeRules::noReceiverText());
}

void QEVMasterNoticeViewController::addContacts()
{
    const QList<QEVMasterContactSchoolPtr> schools =
        QEVMasterContactHandler::handler()->masterSchools();
    QPointer<QEVMasterNoticeViewController> self = this;
    QEVViewController* picker = nullptr;
    // No school at all also takes this branch: value(0) gives null, the picker opens without a
    // school and the id stays 0. Here the school id is captured in advance, while the school list
    // passes it along with the items.
    if (schools.size() < 2) {
        auto* receivers = new QEVMasterNoticeReceivedUsersViewController();
        const QEVMasterContactSchoolPtr school = schools.value(0);
        receivers->setSchool(school);
        QEVSetting::sharedSetting()->setIsNoticeText(true);
        const qint64 schoolId = school ? school->schoolId : 0;
        receivers->selectedReceivedUserCompletion = [self, schoolId](const auto& items) {
            if (self)
                self->updateHeaderViewWithSelectedGroups(items, schoolId);
        };
        picker = receivers;
    } else {
        auto* list = new QEVMasterSchoolListViewController();
        list->setMasterShcools(schools);
        list->selectedReceivedUserCompletion = [self](const auto& items, qint64 schoolId) {
            if (self)
                self->updateHeaderViewWithSelectedGroups(items, schoolId);
        };
        picker = list;
    }
    // Opening a picker discards the earlier choice. This callback has to run before the picker
    // hands back its items, or it would wipe the new choice.
    presentViewController(new QEVNavigationViewController(picker), true, [self] {
        if (self)
            self->dropChoice();
    });
}

void QEVMasterNoticeViewController::updateHeaderViewWithSelectedGroups(
    const QList<Selection::Item>& items, qint64 schoolId)
{
    // An empty list still sets m_receiverIds, with no ids and an empty text; send() counts that as
    // nothing chosen.
    m_receiverIds = Selection::receiversOf(items);
    tableHeaderView()->setReceiver(m_receiverIds->text);
    m_schoolId = schoolId;
}
