#pragma once

#include "connection/QEVConnectionBackoff.h"
#include "network/QEVMessagePacket.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QEVCloudHistory;
class QEVConnectionAccount;
class QEVConnectionTransport;
class QEVContactRequests;
class QEVForumRequests;
struct QEVHistoryPageEnd;
class QEVMessage;
class QEVProtocol;
class QEVReplyPairing;
class QEVSchoolRequests;
class QEVSettingRequests;
class QEVSignInChain;
class QEVSyncCloudMessageProtocol;
class QEVTimer;
class QEVTopic;

//! The client's one TCP connection to the message server: its chat traffic, and the dispatch of
//! every received packet to its reply handler. The socket and its frames are the transport's
//! (QEVConnectionTransport), which reply answers which request the pairing's (QEVReplyPairing),
//! every growing wait QEVConnectionBackoff's. The sign-in and the chain after it
//! (QEVSignInChain) and the request operations of the screens' subsystems (QEVContactRequests,
//! QEVForumRequests, QEVSettingRequests, QEVSchoolRequests) are rooms of their own, reached
//! through it. Replies never return to a caller; handlers store data and post named
//! notifications.
class QEVMessageHandler : public QObject {
    Q_OBJECT
public:
    //! Wire facts of the connection (shared with the server).
    static constexpr qint64 kHeartbeatTaskId = 10001;
    static constexpr double kPacketVersion = 1.3;
    //! Received messages whose texts reach this length together are committed without waiting
    //! for the disk (and acknowledged, as everything, once a sync made them durable).
    static constexpr qsizetype kLargeBatchTextLength = 256 * 1024;
    //! Said for a request whose values the wire cannot carry (a text over a string field's
    //! 65535 bytes, say): nothing is sent.
    static constexpr char kRequestTooLargeText[] = "内容太长，无法发送";
    //! While the account's store cannot be opened the login waits, trying it again this often;
    //! the parent is told as QEVStoreWatch says (QEVSignInChain).
    static constexpr int kStoreRetryMs = 1000;
    //! Received messages held for a store that refuses them; past it they wait on the server.
    static constexpr qsizetype kUnkeptLimit = 1000;

    static QEVMessageHandler* handler();
    //! Test-only: drops the shared connection (closing it); the next handler() is a new one.
    static void resetForTesting();
    ~QEVMessageHandler() override;

    //! The account the connection signs in with and whose auto-login switch it follows: the
    //! settings record unless another is set.
    QEVConnectionAccount& account() const;
    void setAccount(std::shared_ptr<QEVConnectionAccount> account);
    //! The socket, its frames and reconnection.
    QEVConnectionTransport& transport() const;
    //! Which reply answers which request, and the restarts for those never answered.
    QEVReplyPairing& pairing() const;

    //! Drops any current connection and starts a new one to the configured host and port.
    void connectToServer();
    //! Closes the connection; no reconnection follows. Packets still queued (the sign-out's) are
    //! written out first, for at most `server/logoutFlushMs`, on the old socket, while new
    //! connections start on a fresh one.
    void disconnect();
    //! The socket is connected and the network is reachable.
    bool isConnected() const;
    //! Connected, or about to be: the network is reachable, auto-login is on and a connection is
    //! being made or waits for its attempt. What is sent now goes out once it has signed in.
    bool isConnectedOrReconnecting() const;
    //! Encrypts the packet into a frame and writes it; without network shows "没有连接网络" and
    //! drops it. While the connection signs in, a request that needs the session waits and is
    //! written right after a successful login reply (dropped with the connection otherwise).
    //! True when it was written to a connection or waits on it.
    bool sendPacket(QEVMessagePacket packet);

    //! Reads the command code of a decrypted packet and runs its reply handler. Unknown codes
    //! and packets too short for what their handler reads are logged and dropped.
    void processPacket(QEVMessagePacket& packet);

    //! Builds a request: the command and packet version, then the codec's body; sends it. A body
    //! the wire format cannot carry is refused whole with kRequestTooLargeText; nothing is sent.
    //! True when it was written to a connection.
    bool sendRequest(qint16 command, const QEVProtocol& codec);
    //! The requester of `ticket` gave up waiting. A request never handed to the socket is
    //! dropped unasked. One asked (or being asked) whose reply would name nothing keeps its place
    //! for that reply, which goes to nobody; later requests of its command fail at once with
    //! "网络请求超时" until it came, and if it never comes the connection starts again once it
    //! is overdue.
    void retireRequest(quint64 ticket);
    //! Sends a request whose requester waits for its reply: the ticket the announced reply will
    //! carry (QEVClaimedReply), 0 when nothing was sent.
    quint64 sendClaimedRequest(qint16 command, const QEVProtocol& codec, qint64 forumId = 0);
    //! Requests sent on this connection still waiting for their replies.
    bool hasWaitingRequests() const;
    //! The reply code that answers a request, 0 when no reply is waited for. Every request with
    //! a reply waits for it from the moment it is sent: a reply that finds no request of its
    //! command waiting is dropped unread.
    static qint16 replyCommandOf(qint16 request);
    //! Test-only: a request whose reply is `replyCommand` counts as sent, about `subjectId`.
    quint64 awaitReplyForTesting(qint16 replyCommand, qint64 subjectId = 0);

    // The rooms of the request operations and their replies, by the screens' subsystems.
    //! The handshake on every connect and the synchronisation chain after a login.
    QEVSignInChain& signIn() const { return *m_signIn; }
    //! The address book.
    QEVContactRequests& contactRequests() const { return *m_contactRequests; }
    //! The class boards and their notices.
    QEVForumRequests& forumRequests() const { return *m_forumRequests; }
    //! The parent's profile, privacy, reminder period, silent filter and favourites.
    QEVSettingRequests& settingRequests() const { return *m_settingRequests; }
    //! The course table, red flowers and administrator notices.
    QEVSchoolRequests& schoolRequests() const { return *m_schoolRequests; }

    //! The banned-word refusal text as the screens get it: "<local id>:<words>", the id kept only
    //! when it names a message of the signed-in user still waiting for acceptance, else 0.
    static QString sensitiveWordText(const QString& serverText);
    //! A cloud-history page a screen asked for is still to come on this connection.
    bool isSyncHistoryMessage() const;
    //! Messages per cloud page of the chain and per pulled batch.
    static constexpr qint8 kCloudPageLength = 10;
    //! Cloud pages the chain asks for at once, once the server names the session in its replies.
    //! Their messages and their sessions' progress are stored together, in one durable commit.
    static constexpr int kChainPagesPerCommit = 25;
    static constexpr qint8 kPullBatch = 10;
    static constexpr qint8 kNoticeBatch = 10;

    // Message traffic.
    void sendMessage(const std::shared_ptr<QEVMessage>& message, const QList<qint64>& receiverIds,
                     qint8 receiverType);
    void pullMsg();
    void syncMessageSession();
    //! The chain's cloud pages: the newest messages of every session still without them
    //! (QEVCloudHistory::startChain), then the class boards.
    void syncCloudMessage();
    //! A page a screen asked for, stored and announced when it comes; `ended` hears how it ended.
    //! What the page is known by; 0 when nothing was asked.
    quint64 syncHistoryCloudMessage(const QEVSyncCloudMessageProtocol& codec,
                                    std::function<void(const QEVHistoryPageEnd&)> ended = {});
    //! Asks again, now, every cloud session whose newest page has not come (the conversation
    //! list's pull); `ended` hears once they all ended. False when none waits for its page, or
    //! there is no connection: nothing was asked.
    bool askPendingHistory(std::function<void(const QEVHistoryPageEnd&)> ended);
    void quickReplyMessage(const std::shared_ptr<QEVMessage>& message);
    //! The ticket its reply will carry (0: nothing was sent).
    quint64 checkMsgMassStatus(const std::shared_ptr<QEVMessage>& message);
    void deleteMessage(const std::shared_ptr<QEVMessage>& message);
    void deleteSession(const std::shared_ptr<QEVTopic>& topic);

    // Replies and pushes of the chat traffic; processPacket calls them, and the rooms' own, with
    // the cursor after the command code.
    void processSendMsg(QEVMessagePacket& packet);
    void processPushMsg(QEVMessagePacket& packet);
    void processNoticeMsgSend(QEVMessagePacket& packet);
    void processPullMsg(QEVMessagePacket& packet);
    void processNoticeMsgReceived(QEVMessagePacket& packet);
    void processSyncMessageSession(QEVMessagePacket& packet);
    void processSyncCloudMessage(QEVMessagePacket& packet);
    void processPreviewCloudMessage(QEVMessagePacket& packet);
    void processQuickReplyMessage(QEVMessagePacket& packet);
    void processMessageReplyed(QEVMessagePacket& packet);
    void processMsgMassStatus(QEVMessagePacket& packet);
    void processDeleteMessage(QEVMessagePacket& packet);
    void processAppPushMessage(QEVMessagePacket& packet);

    //! Test-only: the wait before what the store did not keep is pulled again, 0 when none is
    //! pending.
    int pullRetryDelayForTesting() const;
    //! Test-only: sends waiting for the server's acceptance, also across connections.
    int waitingSendCountForTesting() const { return int(m_waitingSends.size()); }

Q_SIGNALS:
    //! A failure message for the user (the HUD shows it); e.g. "没有连接网络".
    void failureMessage(const QString& text);
    //! A success message for the user (the HUD shows it); e.g. "删除成功".
    void successMessage(const QString& text);
    //! A received packet was handed to its reply handler (a tap for logging and tests).
    void packetProcessed(qint16 command);

private:
    friend class QEVCloudHistory;
    friend class QEVContactRequests;
    friend class QEVForumRequests;
    friend class QEVSchoolRequests;
    friend class QEVSettingRequests;
    friend class QEVSignInChain;

    QEVMessageHandler();

    class TransportEvents;

    //! A request handed to the pairing (QEVReplyPairing::send).
    std::optional<quint64> sendTracked(QEVMessagePacket packet, qint64 forumId = 0,
                                       qint64 subjectId = 0);
    //! A codec whose values the wire cannot carry sends nothing and says kRequestTooLargeText.
    std::optional<quint64> sendTracked(qint16 command, const QEVProtocol& codec,
                                       qint64 forumId = 0, qint64 subjectId = 0);

    //! Makes this connection the one the chat and address-book handlers send through, and the
    //! one the settings record's sign-out and profile requests use.
    static void installChatConnection();
    //! The login succeeded: the requests that waited for it are written, in their order.
    void signedIn();
    //! The sends of earlier connections still waiting for their acceptance are written again,
    //! under the same ids: the server answers one it took already with its first answer.
    void rewriteWaitingSends();
    // Receiving and cloud history.
    //! The message batch of a chat push or pull packet (its copy is read), read off the main
    //! thread; nothing for any other packet.
    static std::shared_ptr<QEVProtocol> readMessageBatch(const QEVMessagePacket& packet);
    //! Stores, announces and acknowledges received messages; how many are acknowledged (a batch
    //! of long texts once it is on disk).
    int processReceiveMsg(const QList<std::shared_ptr<QEVMessage>>& messages, bool isPull,
                          qint32 remain);
    //! Forgets what the previous connection or account left pending; requesters still waiting
    //! for a reply are told it will not come.
    void resetConnectionState();
    //! What the store did not keep is written again, then pulling goes on.
    void pullAgain();
    //! What the store could not keep is tried again after a back-off, on this connection.
    void retryPullSoon();
    //! Holds received messages the store refused (up to kUnkeptLimit) and tries again soon.
    void holdUnkept(const QList<std::shared_ptr<QEVMessage>>& messages);

    //! The socket connected: the handshake, and the sign-in or activation.
    void socketDidConnect();
    //! The end of a connection was announced: a sign-in under way hears that it failed.
    void socketEndAnnounced();
    //! Acknowledges received messages by their server ids (0x2106), once they are on disk.
    void acknowledge(const QList<qint64>& terminateIds);
    //! Runs `send` once every commit of the store so far is on disk (at once when it is), and
    //! only on this connection: an acknowledgement tells the server it may forget what it names.
    //! What a connection that ended meanwhile received is handed out again on the next one, and
    //! the store knows it then. Later calls run after earlier ones.
    void sendOnceOnDisk(std::function<void()> send);
    //! One pushed message of megabytes: stored on the store's own thread while the frames after
    //! it wait, then acknowledged.
    void receiveLargeMessage(const std::shared_ptr<QEVMessage>& message);
    //! Its row is being written on the store's thread (receiveLargeMessage), also when the
    //! connection it came on has ended since.
    bool isStoringLarge(const QEVMessage& message) const;
    //! The messages of a delivery but those being written on the store's thread.
    QList<std::shared_ptr<QEVMessage>>
    withoutLargeWrites(const QList<std::shared_ptr<QEVMessage>>& delivered) const;
    void registerHeartbeat();
    void sendHeartbeat();

    //! Waits before reconnecting, before restarts for unanswered replies and before what the
    //! store refused is written again.
    QEVConnectionBackoff m_backoff;
    std::unique_ptr<TransportEvents> m_transportEvents;
    std::unique_ptr<QEVConnectionTransport> m_transport;
    std::unique_ptr<QEVReplyPairing> m_pairing;
    //! A sign-in without auto-login is under way on this connection: from connecting until the
    //! login reply or a refusal. A connection that ends meanwhile is reported as a failed sign-in.
    bool m_isSigningIn = false;
    //! The body of the packet being handled, when the frame thread read it already.
    std::shared_ptr<QEVProtocol> m_readBody;
    std::unique_ptr<QEVTimer> m_pullRetryTimer;
    //! A pull met a message whose write on the store's thread is under way: once that write has
    //! acknowledged it, pulling goes on.
    bool m_pullAfterLargeWrite = false;
    //! Received messages the store did not keep, unacknowledged, in their order: written once it
    //! takes writes again (at the back-off, or when it is back), then acknowledged.
    QList<std::shared_ptr<QEVMessage>> m_unkept;
    //! (server id, sender) of pushed messages of megabytes whose rows are being written on the
    //! store's thread. A copy delivered again meanwhile (after a reconnection) is left to that
    //! write, which acknowledges it once stored: storing it too would keep it twice.
    QSet<QPair<qint64, qint64>> m_storingLarge;
    std::shared_ptr<QEVConnectionAccount> m_account;
    //! The cloud-history pages of this connection: the chain's and the screens'.
    std::unique_ptr<QEVCloudHistory> m_cloudHistory;
    std::unique_ptr<QEVSignInChain> m_signIn;
    std::unique_ptr<QEVContactRequests> m_contactRequests;
    std::unique_ptr<QEVForumRequests> m_forumRequests;
    std::unique_ptr<QEVSettingRequests> m_settingRequests;
    std::unique_ptr<QEVSchoolRequests> m_schoolRequests;
    //! A message sent and not answered yet. The acceptance and the refusal name only the local
    //! id, and tips and chat messages number theirs apart, so the answer belongs to the first
    //! waiting send of that id. It outlives a new connection of the same account, and is written
    //! again on it.
    struct WaitingSend {
        qint64 localId = 0;
        //! The id the request carries and the answer names: the local id, or the one its first
        //! send carried in a store made anew since.
        qint64 clientId = 0;
        bool isTip = false;
        //! The request as it was last written.
        QEVMessagePacket packet;
        //! The ticket its answer is awaited under on this connection; 0 when none is (written
        //! on a connection that ended, or answered by a failure).
        quint64 ticket = 0;
        //! Written on a connection that ended, or sent between two: the next sign-in writes it.
        bool toRewrite = false;
    };
    QList<WaitingSend> m_waitingSends;
    //! The waiting send an answer is for, no longer waiting: the first with the client id it
    //! names (and of its kind, tip or chat message, when the answer says), or for an answer that
    //! names none the oldest still awaited on this connection; none when none is.
    std::optional<WaitingSend> takeWaitingSend(std::optional<qint64> clientId,
                                               std::optional<bool> isTip = std::nullopt);
    //! Writes a send on this connection, or leaves it for the next sign-in while a connection is
    //! being made again; false when neither can be.
    bool writeWaitingSend(WaitingSend& send);
    //! (server id, sender) of every message pulled on this connection: a batch holding nothing
    //! new is no progress, and pulling stops.
    QSet<QPair<qint64, qint64>> m_pulledMessages;
};
