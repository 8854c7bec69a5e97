#pragma once

#include "entity/SessionInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

//! The cloud-history pages (0x2112) one connection asked for whose replies are still to come, and
//! which of them a reply answers. A reply names its session type, but its session index is no
//! field a server must fill, and a server may answer pages asked together in any order: the index
//! tells pages of one type apart only once the server has shown that it echoes it (a page with an
//! index other than 0, alone of its type, answered with that index). Until then at most one page
//! of a type waits at a time. A failure names nothing: it settles a page only when one waits, and
//! otherwise counts until the pages still waiting are no more than the replies nobody could claim.
//! A page given up on (overdue) keeps waiting for its late reply; while the index is not echoed,
//! its type takes no new page until that reply came, as it would be taken for the new page's.
class QEVCloudPageRequests {
public:
    //! One page asked for.
    struct Page {
        //! Unique on the connection; what the requester knows the page by.
        quint64 id = 0;
        //! Asked by the synchronisation after the sign-in, not by a screen.
        bool isChain = false;
        qint8 sessionType = 0;
        qint64 sessionIndex = 0;
        //! The session whose messages the page files (its participants file the user's own).
        SessionInfoPtr session;
        //! Position of the session in the session manager's list; -1 when not known.
        qint64 position = -1;
        //! The anchor the page was asked from; invalid for the newest page.
        QDateTime date;
        //! How many messages it asked for: a page that brings fewer reached the session's start.
        qint8 length = 0;
        //! Steady ms by which its reply is due.
        qint64 dueAt = 0;
        //! Given up on: its requester was told, its reply may still come.
        bool overdue = false;
    };
    enum class Echo { Unknown, Echoed, NotEchoed };

    //! Whether a page of the session may be asked now without its reply being taken for another.
    bool mayAsk(qint8 sessionType, qint64 sessionIndex) const;
    //! Whether a page given up on keeps the type from taking a new page now (the index is not
    //! known to be echoed): unlike a page still due, it may never be answered.
    bool isClosedByOverduePage(qint8 sessionType) const;
    //! The page was written to the connection.
    void asked(const Page& page);
    //! What a reply settles: the page it answers, and the pages that end unanswered because the
    //! replies nobody could claim now cover every page still waiting.
    struct Settled {
        std::optional<Page> answered;
        QList<Page> unanswered;
    };
    //! A successful reply of `sessionType` naming `sessionIndex`: the page it answers, no longer
    //! waiting; none when it cannot be told apart (it is then counted as failures are), or when
    //! no page of its type waits (it answers nothing asked here).
    Settled answered(qint8 sessionType, qint64 sessionIndex);
    //! The pages a failure reply settles, no longer waiting: the one waiting, or, once the replies
    //! nobody could claim are as many as the pages still waiting, all of them.
    QList<Page> failed();
    //! The pages still due at `nowMs` whose time is up: marked overdue and returned; they keep
    //! waiting for a late reply.
    QList<Page> takeOverdue(qint64 nowMs);
    //! When the earliest page still due is due; none when none is.
    std::optional<qint64> nextDue() const;
    //! Every page, no longer waiting: the connection ended.
    QList<Page> takeAll();
    //! Whether a page of the chain, or of a screen, is still due (not given up on).
    bool hasDue(bool chain) const;
    bool isEmpty() const { return m_waiting.isEmpty(); }
    Echo echo() const { return m_echo; }

private:
    //! Settles every waiting page as failed once the replies nobody could claim cover them.
    QList<Page> settleUnclaimed();
    //! The waiting page at `at`, no longer waiting.
    Page take(qsizetype at);
    qsizetype waitingOfType(qint8 sessionType) const;

    QList<Page> m_waiting;
    Echo m_echo = Echo::Unknown;
    //! Replies that came while several pages could have been theirs.
    int m_unclaimed = 0;
};
