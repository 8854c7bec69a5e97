/*
 * Turns the compose panel's two actions into a receiver choice and a send. One block leads to
 * addContacts(), whose picker answers through chooseClasses() or chooseContacts(); the other leads
 * to send(), which checks the stored ids together with the panel's text and passes both to the
 * model. Panel, model and screen are held as weak pointers, so each is tested before use.
 */
#include "screens/tips/QEVTipsComposer.h"

#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVSendHomeWorkHeaderView.h"
#include "screens/tips/QEVTipsComposeRules.h"
#include "screens/tips/QEVTipsSelectClassViewController.h"
#include "ui/QEVViewController.h"

#include <QPlainTextEdit>

namespace {
constexpr qint8 kNoticeType = 20;
constexpr qint8 kHomeWorkType = 40;
} // namespace

QEVTipsComposer::QEVTipsComposer(bool notice, QEVTipsModel* model,
                                 QEVSendHomeWorkHeaderView* header, QEVViewController* screen)
    : QObject(header)
    , m_notice(notice)
    , m_model(model)
    , m_header(header)
    , m_screen(screen)
{
    // The blocks capture a bare this; the composer is the header's child, so deleting the header
    // deletes the composer too.
    header->sendBlock = [this] { send(); };
    header->addBlock = [this] { addContacts(); };
}

void QEVTipsComposer::logEvent(const char* notice, const char* homework) const
{
    QEVPlatform::analytics()->event(QString::fromLatin1(m_notice ? notice : homework));
}

void QEVTipsComposer::send()
{
    // Logged before the checks, so a refused send is counted as well.
    logEvent("event_notificaton_send", "event_homework_send");
    if (!m_header || !m_model)
        return;
    m_header->contentTextView()->clearFocus();
    const QString content = m_header->content();
    const QString refusal = QEVTipsComposeRules::sendRefusal(m_receiverIds, content);
    if (!refusal.isEmpty()) {
        if (m_screen)
            m_screen->showErrorMessage(refusal);
        return;
    }
    const QString text = QEVTipsComposeRules::sentText(
        m_notice, QEVSetting::sharedSetting()->userName(), content);
    m_model->sendTipsWithContent(text, m_notice ? kNoticeType : kHomeWorkType, m_receiverIds,
                                 m_receiverType);
    // Runs as soon as the model call returns, without waiting for a result; the ids must be passed
    // on before this empties them.
    clearReceivers();
    m_header->setContent(QString());
}

void QEVTipsComposer::clearReceivers()
{
    // The receiver type keeps its last value: only the empty id list tells that nobody is chosen.
    m_receiverIds.clear();
    if (m_header)
        m_header->setReceiver(QEVTipsComposeRules::noReceiverText());
}

void QEVTipsComposer::chooseClasses(const QList<std::shared_ptr<QEVContactGroup>>& classes)
{
    logEvent("event_notificaton_select_class", "event_homework_select_class");
    m_receiverIds = QEVTipsComposeRules::classIds(classes);
    m_receiverType = 1;
    if (m_header)
        m_header->setReceiver(QEVTipsComposeRules::classLine(classes));
}

void QEVTipsComposer::chooseContacts(const QList<std::shared_ptr<QEVContactUser>>& contacts)
{
    logEvent("event_notificaton_select_contact", "event_homework_select_contact");
    m_receiverIds = QEVTipsComposeRules::contactIds(contacts);
    // Must change with the ids: after an earlier class choice these contact ids would otherwise go
    // out as class groups.
    m_receiverType = 0;
    if (m_header)
        m_header->setReceiver(QEVTipsComposeRules::contactLine(contacts));
}

void QEVTipsComposer::addContacts()
{
    logEvent("event_notificaton_select_receiver", "event_homework_select_receiver");
    if (!m_screen)
        return;
    // Leaving the picker without choosing leaves no receivers.
    QEVTipsSelectClassViewController::presentFrom(
        m_screen, this, [this](const auto& classes) { chooseClasses(classes); },
        [this](const auto& contacts) { chooseContacts(contacts); }, [this] { clearReceivers(); });
}
