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
//! of their messages. A session's newest page is asked at every sign-in until it arrives; a page
//! that fails or is not answered leaves its session for the next one. Each page is filed by the
//! session it was asked for, whatever order the server answers in (QEVCloudPageRequests).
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
    //! A page a screen asks for; `ended` hears how it ended, unless nothing was asked (0: not
    //! connected, or a page of its session type given up on may still be answered on this
    //! connection and would be taken for this one's).
    quint64 askScreenPage(const QEVSyncCloudMessageProtocol& codec, PageEnded ended);
    //! A page a screen asked for is still to come.
    bool isScreenPageWaiting() const;
    //! A new session list (0x2111) was recorded: the chain asks for every session's newest page.
    void sessionsListed();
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

    //! Writes the page's request; false when the connection did not take it.
    bool ask(Page page);
    //! The chain's next group of pages; false when there is none to ask or wait for.
    bool askChainPages();
    //! One of the chain's pages ended (no reply: refused or given up on); once the group it was
    //! asked with has ended, the next group is asked and the answers are stored.
    void chainPageEnded(const Page& page, std::shared_ptr<QEVSyncCloudMessageProtocol> reply);
    void finishChain();
    //! Tells a screen how its page ended.
    void screenPageEnded(const Page& page, const QEVHistoryPageEnd& end);
    //! A page ended without a reply that can be filed.
    void pageUnanswered(const Page& page, int result, const QString& text);
    //! The screens' pages held for one in their way go out as they may; the chain goes on.
    void pump();
    void watchDue();
    void dueTimeout();
    //! Files the messages of one page by its session, and notes how far back the session reached.
    void fileCloudPage(const QEVSyncCloudMessageProtocol& reply, const Page& page);
    void operateReceivedMsg(const std::shared_ptr<QEVMessage>& message, const Page& page);
    void operateSendMessage(const std::shared_ptr<QEVMessage>& message, const Page& page);

    QEVMessageHandler& m_connection;
    QEVCloudPageRequests m_requests;
    //! Pages of screens waiting for one in their way, in the order asked.
    QList<Page> m_held;
    QHash<quint64, PageEnded> m_ended;
    quint64 m_nextId = 0;
    std::unique_ptr<QEVTimer> m_dueTimer;

    struct Chain {
        bool active = false;
        //! (index, type) of the sessions whose newest page is still to come.
        QSet<QPair<qint64, qint8>> pending;
        //! Positions asked in this run: each session is asked once per sign-in.
        QSet<qint64> asked;
        //! Ids of the group's pages still to end, and the answers so far.
        QSet<quint64> group;
        QList<ChainAnswer> answers;
        //! Sessions whose page has ended in this run, and those with theirs from before.
        int ended = 0;
        int doneBefore = 0;
    };
    Chain m_chain;
};
