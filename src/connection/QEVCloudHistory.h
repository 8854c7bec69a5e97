#pragma once

#include "connection/QEVCloudPageRequests.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

class QEVMessage;
class QEVMessageHandler;
class QEVMessagePacket;
class QEVSyncCloudMessageProtocol;
class QEVTimer;
struct QEVHistoryPageEnd;

//! The cloud history on the connection: the pages of every session's newest messages that the
//! synchronisation after a sign-in asks for, the older pages the screens ask for, and the filing
//! of their messages. A session's newest page is asked until it arrives: a page that fails or is
//! not answered leaves its session pending, the pages behind it are asked all the same, and the
//! pending sessions are asked again on the same connection (at once after the first loss, then
//! with the back-off of the other lost replies), at every sign-in, and when the conversation
//! list is pulled. Each page is filed by the session it was asked for, whatever order the server
//! answers in (QEVCloudPageRequests).
class QEVCloudHistory : public QObject {
public:
    using PageEnded = std::function<void(const QEVHistoryPageEnd&)>;

    explicit QEVCloudHistory(QEVMessageHandler& connection);
    ~QEVCloudHistory() override;

    //! The synchronisation's pages: the newest of every session still without one, one page at a
    //! time until the server has shown that it names the session in its replies, then up to
    //! QEVMessageHandler::kChainPagesPerCommit at once, stored with one commit each group. Once
    //! every one was asked (and answered, refused or given up on), the chain goes on with the
    //! class boards.
    void startChain();
    //! Asks every pending session's newest page now (the conversation list's pull); `ended`
    //! hears once they all ended. False when nothing is pending or there is no connection:
    //! nothing was asked.
    bool askPendingSessions(PageEnded ended);
    //! A page a screen asks for; `ended` hears how it ended, unless nothing was asked (0: not
    //! connected). A page whose reply could be taken for another's still on its way waits for
    //! that one, within its own bound.
    quint64 askScreenPage(const QEVSyncCloudMessageProtocol& codec, PageEnded ended);
    //! A page a screen asked for is still to come.
    bool isScreenPageWaiting() const;
    //! Reply 0x2113.
    void processReply(QEVMessagePacket& packet);
    //! The connection ended: whoever waits for a page hears that it will not come.
    void connectionEnded();

private:
    using Page = QEVCloudPageRequests::Page;
    struct ChainAnswer {
        Page page;
        std::shared_ptr<QEVSyncCloudMessageProtocol> reply;
    };
    //! A screen's page waiting for one in its way.
    struct HeldPage {
        Page page;
        //! Steady ms by which it ends unasked.
        qint64 dueAt = 0;
    };

    //! Writes the page's request; false when the connection did not take it.
    bool ask(Page page);
    //! Starts asking every pending session's newest page (`signIn`: the chain after a sign-in,
    //! which goes on with the class boards and moves the progress screen); `ended` hears once the
    //! pass ended.
    void startRun(bool signIn, PageEnded ended);
    //! The run's next group of pages; false when there is none to ask or wait for.
    bool askChainPages();
    //! One of the run's pages ended (no reply: refused or given up on); once the group it was
    //! asked with has ended, the next group is asked and the answers are stored.
    void chainPageEnded(const Page& page, std::shared_ptr<QEVSyncCloudMessageProtocol> reply);
    void finishChain();
    //! Whether a session of the list still waits for its newest page.
    bool hasPendingSessions() const;
    //! Pending sessions left by a pass are asked again when the back-off allows (`askedAny`:
    //! the pass asked a page; one that could not waits for what held it back).
    void scheduleRetry(bool askedAny);
    void retryPending();
    //! Tells a screen how its page ended.
    void screenPageEnded(const Page& page, const QEVHistoryPageEnd& end);
    //! A page ended without a reply that can be filed; its request waits no more.
    void pageUnanswered(const Page& page, int result, const QString& text);
    //! A reply that ended pages without being one (a refusal, or a page that is no page).
    void failureReply(const QString& text);
    //! The screens' pages held for one in their way go out as they may; the run goes on.
    void pump();
    void watchDue();
    void dueTimeout();
    //! Files the messages of one page by its session, and notes how far back the session reached.
    void fileCloudPage(const QEVSyncCloudMessageProtocol& reply, const Page& page);
    //! `senderAwaitsOwnPage`: the sender's own session has not given its newest page yet.
    void operateReceivedMsg(const std::shared_ptr<QEVMessage>& message, const Page& page,
                            bool senderAwaitsOwnPage);
    void operateSendMessage(const std::shared_ptr<QEVMessage>& message, const Page& page);

    QEVMessageHandler& m_connection;
    QEVCloudPageRequests m_requests;
    //! Pages of screens waiting for one in their way, in the order asked.
    QList<HeldPage> m_held;
    QHash<quint64, PageEnded> m_ended;
    quint64 m_nextId = 0;
    std::unique_ptr<QEVTimer> m_dueTimer;
    std::unique_ptr<QEVTimer> m_retryTimer;
    //! Pages of each session that failed on this connection: a session that keeps failing is
    //! asked after the others.
    QHash<QPair<qint64, qint8>, int> m_failures;

    //! One pass over the pending sessions.
    struct Chain {
        bool active = false;
        //! After a sign-in: goes on with the class boards and moves the progress screen.
        bool signIn = false;
        //! (index, type) of the sessions whose newest page is still to come.
        QSet<QPair<qint64, qint8>> pending;
        //! Positions asked in this run: each session is asked once per run.
        QSet<qint64> asked;
        //! Ids of the group's pages still to end, and the answers so far.
        QSet<quint64> group;
        QList<ChainAnswer> answers;
        //! Sessions whose page has ended in this run, and those with theirs from before.
        int ended = 0;
        int doneBefore = 0;
        //! A page was asked in this pass.
        bool askedAny = false;
        //! Whoever waits for the run to end (the conversation list's pull).
        QList<PageEnded> waiters;
    };
    Chain m_chain;
};
