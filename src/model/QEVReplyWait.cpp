/*
 * Waits for the answer to one request, known by its ticket, and ends on the first of an answer, a
 * timeout, or a failure or refusal the connection announces. Notifications with another ticket are
 * ignored. Each way out sets m_ticket to 0 and stops the timer, so a wait ends once.
 */
#include "model/QEVReplyWait.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "model/handler/QEVChatConnection.h"
#include "protocol/common/QEVClaimedReply.h"

#include <algorithm>

QEVReplyWait::QEVReplyWait(QObject* parent)
    : QObject(parent)
    , m_timer(std::make_unique<QEVTimer>())
{
    m_timer->setSingleShot(true);
    // The one path that retires the ticket: the connection has not ended this request itself, as
    // it has in the two notifications below.
    connect(m_timer.get(), &QEVTimer::timeout, this,
            [this] { fail(QString::fromUtf8(kTimeoutText), true); });
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyRequestFailed), this, [this](const QVariant& object) {
            const auto reply = object.value<QEVClaimedReply>();
            // Without the test for 0, an idle wait would accept a notification whose ticket is 0.
            if (m_ticket == 0 || reply.ticket != m_ticket)
                return;
            // The connection gave it up first (its restarts back off), or ended.
            fail(QString::fromUtf8(reply.result == QEVClaimedReply::kResultTimedOut
                                       ? kTimeoutText
                                       : kNotConnectedText),
                 false);
        });
    // Refused in the server's words, which the connection showed.
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyRequestRefused), this, [this](const QVariant& object) {
            const auto reply = object.value<QEVClaimedReply>();
            if (m_ticket != 0 && reply.ticket == m_ticket)
                fail(QString(), false);
        });
}

QEVReplyWait::~QEVReplyWait() = default;

void QEVReplyWait::start(quint64 ticket)
{
    m_ticket = ticket;
    if (ticket == 0) {
        m_timer->stop();
        // A request the connection took in but could not carry was refused in so many words.
        Q_EMIT failed(QEVChatConnection::current()->isConnected()
                          ? QString()
                          : QString::fromUtf8(kNotConnectedText));
        return;
    }
    // A configured 0 or negative time becomes 1 ms, so the wait still ends through the timer.
    m_timer->start(std::max(1, FalenConfig::instance().integer(
                                   QStringLiteral("server/requestTimeoutMs"), kDefaultTimeoutMs)));
}

void QEVReplyWait::finish()
{
    m_ticket = 0;
    m_timer->stop();
}

void QEVReplyWait::fail(const QString& text, bool retire)
{
    // Cleared before the signal, so a slot that calls start() from failed() keeps its new ticket.
    const quint64 ticket = std::exchange(m_ticket, 0);
    m_timer->stop();
    if (retire)
        QEVChatConnection::current()->retire(ticket);
    Q_EMIT failed(text);
}
