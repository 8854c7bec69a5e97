#include "connection/QEVMessageHandler.h"

#include "connection/QEVCloudHistory.h"
#include "connection/QEVConnectionAccount.h"
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVContactRequests.h"
#include "connection/QEVForumRequests.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSchoolRequests.h"
#include "connection/QEVSettingRequests.h"
#include "connection/QEVSettingConnectionAccount.h"
#include "connection/QEVSignInChain.h"
#include "connection/QEVSyncStepWatch.h"
#include "foundation/QEVHeartBeatService.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVCodecSupport.h"

namespace {

std::unique_ptr<QEVMessageHandler>& storage()
{
    static std::unique_ptr<QEVMessageHandler> handler;
    return handler;
}

std::unique_ptr<QEVTimer> makeTimer(bool singleShot)
{
    auto timer = std::make_unique<QEVTimer>();
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

// What happens on the socket, handed to the connection's sign-in and dispatch.
class QEVMessageHandler::TransportEvents final : public QEVConnectionTransport::Listener {
public:
    explicit TransportEvents(QEVMessageHandler& handler) : m_handler(handler) {}
    void transportConnected() override { m_handler.socketDidConnect(); }
    void transportEnded() override { m_handler.resetConnectionState(); }
    void transportEndAnnounced() override { m_handler.socketEndAnnounced(); }
    void packetReceived(QEVMessagePacket& packet, std::shared_ptr<QEVProtocol> body) override
    {
        m_handler.m_readBody = std::move(body);
        m_handler.processPacket(packet);
        m_handler.m_readBody.reset();
    }
    void bytesLeft(qint64 bytes) override { m_handler.m_pairing->bytesLeft(bytes); }
    bool keepsConnected() const override { return m_handler.account().isAutoLogin(); }
    void reconnectDue() override { m_handler.connectToServer(); }

private:
    QEVMessageHandler& m_handler;
};

QEVMessageHandler* QEVMessageHandler::handler()
{
    auto& handler = storage();
    if (!handler)
        handler.reset(new QEVMessageHandler());
    return handler.get();
}

void QEVMessageHandler::resetForTesting()
{
    storage().reset();
}

QEVMessageHandler::QEVMessageHandler()
    : m_transportEvents(std::make_unique<TransportEvents>(*this))
    , m_transport(std::make_unique<QEVConnectionTransport>(*m_transportEvents, m_backoff,
                                                           &QEVMessageHandler::readMessageBatch))
    , m_pairing(std::make_unique<QEVReplyPairing>(*m_transport, m_backoff,
                                                  &QEVMessageHandler::replyCommandOf))
    , m_pullRetryTimer(makeTimer(true))
    , m_account(std::make_shared<QEVSettingConnectionAccount>())
    , m_cloudHistory(std::make_unique<QEVCloudHistory>(*this))
    , m_signIn(std::make_unique<QEVSignInChain>(*this))
    , m_contactRequests(std::make_unique<QEVContactRequests>(*this))
    , m_forumRequests(std::make_unique<QEVForumRequests>(*this))
    , m_settingRequests(std::make_unique<QEVSettingRequests>(*this))
    , m_schoolRequests(std::make_unique<QEVSchoolRequests>(*this))
{
    QEVMessagePacket::setPacketVersion(kPacketVersion);
    installChatConnection();
    connect(m_pairing.get(), &QEVReplyPairing::failureMessage, this,
            &QEVMessageHandler::failureMessage);

    connect(m_pullRetryTimer.get(), &QEVTimer::timeout, this, &QEVMessageHandler::pullAgain);
    // The store takes writes again: what waits for it is not left to its back-off, once the
    // handler that found it out has returned (a batch being received, say).
    const auto storeBack = [this] {
        m_signIn->storeBack();
        if (m_pullRetryTimer->isActive()) {
            m_pullRetryTimer->stop();
            pullAgain();
        }
    };
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyStoreBack), this, [this, storeBack](const QVariant&) {
            QMetaObject::invokeMethod(this, storeBack, Qt::QueuedConnection);
        });
}

QEVMessageHandler::~QEVMessageHandler()
{
    // The socket closes first, without calling back into a handler half taken down.
    m_pairing.reset();
    m_transport.reset();
}

QEVConnectionAccount& QEVMessageHandler::account() const
{
    return *m_account;
}

void QEVMessageHandler::setAccount(std::shared_ptr<QEVConnectionAccount> account)
{
    if (account)
        m_account = std::move(account);
}

void QEVMessageHandler::connectToServer()
{
    m_transport->close();
    // What the old connection asked for is forgotten now, not when the new one comes up:
    // requests written while it connects wait on it and keep their places.
    resetConnectionState();
    m_isSigningIn = !account().isAutoLogin();
    // An auto-login connection signs in first; until then requests that need the session wait.
    m_pairing->setAwaitsSignIn(account().isAutoLogin());
    m_transport->open();
}

void QEVMessageHandler::disconnect()
{
    m_transport->stopTrying();
    // Nobody waits for the chain of a closed session.
    QEVSyncStepWatch::stop();
    m_isSigningIn = false;
    // Another account may sign in next, and a write still under way reports only to the store
    // it began in: from now on a copy delivered again is checked against the store alone.
    m_storingLarge.clear();
    // The sends of this account end with its session: another may sign in next.
    m_waitingSends.clear();
    m_transport->closeFlushing();
    resetConnectionState();
}

void QEVMessageHandler::resetConnectionState()
{
    // Replies to what the old connection asked for never come; the next connection (or account)
    // must not take its own replies for them. Sessions whose pages were not stored are asked
    // again by the next sign-in.
    m_cloudHistory->connectionEnded();
    m_pulledMessages.clear();
    m_contactRequests->connectionEnded();
    m_pairing->connectionEnded();
    // A send whose answer the ended connection took with it may have reached the server: it is
    // written again, under its id, once the next connection has signed in.
    for (WaitingSend& send : m_waitingSends) {
        send.toRewrite = true;
        send.ticket = 0;
    }
    m_signIn->connectionEnded();
    m_pullRetryTimer->stop();
    m_pullAfterLargeWrite = false;
    // The next connection is handed them again: they were not acknowledged.
    m_unkept.clear();
}

QEVConnectionTransport& QEVMessageHandler::transport() const
{
    return *m_transport;
}

QEVReplyPairing& QEVMessageHandler::pairing() const
{
    return *m_pairing;
}

bool QEVMessageHandler::isConnected() const
{
    return m_transport->isConnected();
}

bool QEVMessageHandler::isConnectedOrReconnecting() const
{
    return m_transport->isConnectedOrReconnecting();
}

bool QEVMessageHandler::hasWaitingRequests() const
{
    return m_pairing->hasWaitingRequests();
}

quint64 QEVMessageHandler::awaitReplyForTesting(qint16 replyCommand, qint64 subjectId)
{
    return m_pairing->awaitReplyForTesting(replyCommand, subjectId);
}

bool QEVMessageHandler::sendRequest(qint16 command, const QEVProtocol& codec)
{
    return sendTracked(command, codec).has_value();
}

std::optional<quint64> QEVMessageHandler::sendTracked(qint16 command, const QEVProtocol& codec,
                                                      qint64 forumId, qint64 subjectId)
{
    // The one request builder of the codecs: a request whose values do not fit the wire is
    // refused whole (and logged there), never sent cut.
    std::optional<QEVMessagePacket> packet = falen::codec::buildRequest(command, &codec);
    if (!packet) {
        // The codec's reason is for the log (written there); the parent hears it in her words.
        Q_EMIT failureMessage(QString::fromUtf8(kRequestTooLargeText));
        return std::nullopt;
    }
    return sendTracked(std::move(*packet), forumId, subjectId);
}

quint64 QEVMessageHandler::sendClaimedRequest(qint16 command, const QEVProtocol& codec,
                                              qint64 forumId)
{
    return sendTracked(command, codec, forumId).value_or(0);
}

bool QEVMessageHandler::sendPacket(QEVMessagePacket packet)
{
    return sendTracked(std::move(packet)).has_value();
}

std::optional<quint64> QEVMessageHandler::sendTracked(QEVMessagePacket packet, qint64 forumId,
                                                      qint64 subjectId)
{
    return m_pairing->send(std::move(packet), forumId, subjectId);
}

void QEVMessageHandler::signedIn()
{
    m_transport->signedIn();
    rewriteWaitingSends();
    m_pairing->signedIn();
}

void QEVMessageHandler::retireRequest(quint64 ticket)
{
    m_pairing->retire(ticket);
}

void QEVMessageHandler::socketDidConnect()
{
    m_signIn->clientVersionCheck();
    if (account().isAutoLogin())
        m_signIn->login();
    else
        m_signIn->activeAccount();
    registerHeartbeat();
}

void QEVMessageHandler::socketEndAnnounced()
{
    if (std::exchange(m_isSigningIn, false)) {
        // Without auto-login nothing reconnects: the screen waiting for this sign-in must hear
        // that it ended, or it waits for good.
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVUserActiveFaildNotifaction), QStringLiteral("连接服务器失败"));
    }
}

int QEVMessageHandler::pullRetryDelayForTesting() const
{
    return m_pullRetryTimer->isActive() ? m_pullRetryTimer->interval() : 0;
}

void QEVMessageHandler::registerHeartbeat()
{
    // The scheduler keeps the first registration of an id, so this adds one task per process
    // however often the connection comes up.
    QEVHeartBeatService::service()->regiestTask(
        kHeartbeatTaskId, true, QEVConnectionTransport::kHeartbeatFrequence,
        [] { QEVMessageHandler::handler()->sendHeartbeat(); });
}

void QEVMessageHandler::sendHeartbeat()
{
    // Between connections there is nothing to keep alive; a heartbeat there would only be
    // dropped, and logged so every period while the server stays away.
    if (isConnected() && account().isAutoLogin())
        sendPacket(QEVMessagePacket::packetFromCommand(0x0105));
}
