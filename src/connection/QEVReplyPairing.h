#pragma once

#include "network/QEVMessagePacket.h"
#include "network/QEVReplyTickets.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class QEVConnectionBackoff;
class QEVConnectionTransport;
class QEVTimer;

//! Which reply answers which request on the connection: every request with a reply waits for it
//! under a ticket from the moment it is sent; requests that need the session are held behind a
//! sign-in under way; a reply that names nothing is awaited from when the other end took its
//! request, and one overdue starts the connection again (backing off while its kind stays
//! unanswered). Requesters whose replies will not come are told so.
class QEVReplyPairing : public QObject {
    Q_OBJECT
public:
    //! A request whose reply does not name what it answers, still unanswered
    //! `server/replyTimeoutMs` (this by default) after its bytes left: the server answers in
    //! order, so every later reply of its kind would be taken for the one before it. The
    //! connection starts again. Later than the requesters' own timeouts (30 s), which tell the
    //! parent first in their own words.
    static constexpr int kReplyOverdueMs = 45000;
    //! While a request's bytes wait in the system's send queue, it is looked at this often.
    static constexpr int kSendQueuePollMs = 250;
    //! The slowest link a request's bytes are allowed: a request whose bytes (and those queued
    //! before it) could have crossed it is awaited from then even if nothing was taken, so a path
    //! that drops everything cannot hide a lost reply.
    static constexpr qint64 kSlowestLinkBytesPerSecond = 8 * 1024;

    //! The reply code that answers a request, 0 when none is waited for.
    using ReplyOf = qint16 (*)(qint16 request);

    QEVReplyPairing(QEVConnectionTransport& transport, QEVConnectionBackoff& backoff,
                    ReplyOf replyOf, QObject* parent = nullptr);
    ~QEVReplyPairing() override;

    //! The sink of every request: written, or held until the sign-in, or refused (nothing when
    //! nothing was sent; without network the parent reads "没有连接网络"). A request with a
    //! reply waits for it under the returned ticket, with the board and the record it names.
    std::optional<quint64> send(QEVMessagePacket packet, qint64 forumId = 0,
                                qint64 subjectId = 0);
    //! Writes a request again now, sign-in or not; the ticket its reply `replyCommand` waits
    //! under.
    quint64 writeAgain(const QEVMessagePacket& packet, qint16 replyCommand);
    //! The requester of `ticket` gave up waiting (QEVMessageHandler::retireRequest).
    void retire(quint64 ticket);
    //! The reply of `ticket` is no longer waited for; nobody is told.
    void forget(quint64 ticket) { m_tickets.retire(ticket); }

    //! A login is expected or under way on this connection: requests that need the session wait.
    void setAwaitsSignIn(bool awaits) { m_awaitsSignIn = awaits; }
    bool awaitsSignIn() const { return m_awaitsSignIn; }
    //! The login succeeded: the requests that waited for it are written, in their order.
    void signedIn();
    //! The socket handed this many more bytes to the system.
    void bytesLeft(qint64 bytes);
    //! The connection ended: requesters still waiting for a reply are told it will not come.
    void connectionEnded();

    //! A reply `command` came (`answersRequest`: one of a request); takes the request it
    //! answers, unless its handler matches it by what it names. False when no request of this
    //! connection waits for it.
    bool claim(qint16 command, bool answersRequest);
    //! Takes the waiting request of `reply` about the record the reply names; false (logged)
    //! when none waits.
    bool claimAnswerAbout(qint16 reply, qint64 subjectId);
    //! Takes the oldest waiting request of `reply` (a refusal that names nothing).
    const QEVReplyTickets::Claim& claimOldest(qint16 reply);
    //! The request the reply being handled answers (ticket 0 for a push).
    const QEVReplyTickets::Claim& reply() const { return m_reply; }

    //! Announces to the requester of `claim` that its reply will not come, with `result` and
    //! the words the parent reads.
    static void announceFailure(const QEVReplyTickets::Claim& claim, qint16 result,
                                const QString& text);
    //! The server refused the request of `claim` with `text`: the parent reads it, and whoever
    //! waits for that reply hears of the refusal (QEVNotifyRequestRefused).
    void announceRefusal(const QEVReplyTickets::Claim& claim, const QString& text);
    //! Replies that name their record, matched to the request about it by their handler.
    static bool namesItsSubject(qint16 reply);
    //! Replies that name nothing they answer: only the order of the replies pairs them.
    static bool namesNothing(qint16 reply);

    bool hasWaitingRequests() const { return !m_tickets.isEmpty(); }
    //! Test-only: a request whose reply is `replyCommand` counts as sent, about `subjectId`.
    quint64 awaitReplyForTesting(qint16 replyCommand, qint64 subjectId = 0)
    {
        return m_tickets.add(replyCommand, 0, subjectId);
    }
    //! Test-only: a request handed to the system waits for the other end to take it.
    bool isSendQueueWatchedForTesting() const;

Q_SIGNALS:
    //! A failure message for the user (the HUD shows it).
    void failureMessage(const QString& text);

private:
    //! A request that is not handed to the socket yet, and the ticket it waits under (0: none).
    struct HeldPacket {
        QEVMessagePacket packet;
        quint64 ticket = 0;
    };
    //! Hands a request of this connection to the socket. Behind a retired request of its kind
    //! whose reply is still to come it would take that reply for its own: it fails at once
    //! instead, announced from the event loop (its requester learns its ticket first).
    void writeRequest(HeldPacket held);
    //! The requests whose bytes the other end has taken are written now.
    void noteBytesTaken();
    //! Starts the connection again when a reply that names nothing is overdue (kReplyOverdueMs).
    void watchReplies();
    //! A reply that names nothing is overdue: the connection starts again, or, while restarts
    //! back off, the overdue requests are given up and the restart waits for its time.
    void restartForUnanswered(qint64 overdueSince);
    //! Announces the failure of every request still waiting for its reply.
    void failWaitingRequests();

    QEVConnectionTransport& m_transport;
    QEVConnectionBackoff& m_backoff;
    ReplyOf m_replyOf;
    //! Requests of this connection waiting for their replies.
    QEVReplyTickets m_tickets;
    QEVReplyTickets::Claim m_reply;
    bool m_awaitsSignIn = false;
    QList<HeldPacket> m_heldPackets;
    //! Bytes handed to the socket on this connection, those it has handed to the system, and
    //! those the other end has taken.
    qint64 m_bytesQueued = 0;
    qint64 m_bytesLeft = 0;
    qint64 m_bytesTaken = 0;
    std::unique_ptr<QEVTimer> m_replyTimer;
    //! Runs while requests handed to the system wait in its send queue.
    std::unique_ptr<QEVTimer> m_sendQueueTimer;
};
