// Received messages the store could not keep yet (another program holds it, the disk is full):
// held unacknowledged, on this connection, and written once the store takes writes again. A
// failure of the store never ends the connection.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionTransport.h"
#include "connection/QEVReplyPairing.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"

#include <algorithm>

void QEVMessageHandler::holdUnkept(const QList<std::shared_ptr<QEVMessage>>& messages) {
    const auto keyOf = [](const QEVMessage& message) {
        return QPair<qint64, qint64>{message.mOriginateMessageID(), message.mSenderId};
    };
    for (const std::shared_ptr<QEVMessage>& message : messages) {
        const bool held = std::any_of(
            m_unkept.cbegin(), m_unkept.cend(),
            [&](const std::shared_ptr<QEVMessage>& m) { return keyOf(*m) == keyOf(*message); });
        if (held)
            continue;
        if (m_unkept.size() >= kUnkeptLimit) {
            // Past the bound they wait on the server, unacknowledged: the next pull or the next
            // connection hands them out again.
            qCWarning(lcFalen) << "more received messages than can be held for the store; the "
                                  "rest stays on the server";
            break;
        }
        m_unkept.append(message);
    }
    retryPullSoon();
}

void QEVMessageHandler::retryPullSoon() {
    if (m_pullRetryTimer->isActive())
        return;
    const int previous = m_backoff.pullRetryDelay();
    const int delay = m_backoff.pullRefused();
    if (delay != previous)
        qCInfo(lcFalen) << "storing again in" << delay << "ms what was not stored";
    m_pullRetryTimer->start(delay);
}

void QEVMessageHandler::pullAgain() {
    if (!m_transport->handlesSocket() || m_pairing->awaitsSignIn() || !isConnected())
        return;
    // What the store refused is written from here: a server need not hand it to this connection
    // again. Then pulling goes on, for what waited behind it.
    if (!m_unkept.isEmpty()) {
        processReceiveMsg(std::exchange(m_unkept, {}), true, 0);
        if (m_pullRetryTimer->isActive())
            return; // refused again: the next try waits its turn
    }
    pullMsg();
}
