#pragma once

#include "entity/SessionInfo.h"

#include <QDateTime>
#include <QList>

#include <optional>

//! The cloud-history pages (0x2112) one connection asked for, and which of them a reply answers.
//! A reply names its session type and index, but the index is no field a server must fill (one
//! that leaves it unused sends 0), and a server may answer pages asked together in any order.
//!
//! A reply is matched to the page of the session it names whenever that name can be used: once
//! the server has shown that it echoes the index, and before that whenever the index is not 0
//! (naming a page asked with it shows the echo). A reply that names no page asked, or repeats a
//! page already answered, is dropped: it answers nothing and shows nothing about the server.
//! Index 0 from a server not known to echo names nothing usable: that reply is matched by order,
//! to the one session of its type that waits, and to none while several do. Until the echo is
//! known, the pages of a type go one at a time.
//!
//! A page refused or given up on ends for its requester but stays to take its reply, should the
//! genuine one still come; asking its session again takes its place. While the echo is not known,
//! its late reply could not be told from another session's of its type: such a page keeps the
//! other sessions of its type back for a while (the hold given at construction), then goes.
//! Pages of the same type and another session never wait for it otherwise.
class QEVCloudPageRequests {
public:
    //! One page asked for.
    struct Page {
        //! Unique on the connection; what the requester knows the page by.
        quint64 id = 0;
        //! Asked by the connection for a session's newest page (the synchronisation after the
        //! sign-in, or a session asked again), not by a screen.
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
        //! The connection's ticket of its request (0 once it no longer waits for it).
        quint64 ticket = 0;
        //! Steady ms by which its reply is due.
        qint64 dueAt = 0;
        //! Refused or given up on: its requester was told. Steady ms when it ended; 0 while its
        //! requester waits.
        qint64 endedAt = 0;

        bool hasEnded() const { return endedAt != 0; }
    };
    enum class Echo { Unknown, Echoed, NotEchoed };
    //! What a page of a session would wait behind if it were asked now.
    enum class Way {
        //! Nothing: it may be asked.
        Clear,
        //! A page whose reply could be taken for its, still waited for: it ends within its bound.
        BehindWaiting,
        //! A page refused or given up on whose late reply could be taken for its (the echo is not
        //! known): it goes at endedHoldUntil().
        BehindEnded,
    };
    //! What a successful reply says of itself.
    struct Reply {
        qint8 sessionType = 0;
        qint64 sessionIndex = 0;
        //! The server ids of its messages, in any order.
        QList<qint64> serverIds;
        //! Its newest message's time; invalid when it holds none.
        QDateTime newest;
    };

    //! How long a page refused or given up on keeps the other sessions of its type back while
    //! the echo is not known (30 s unless set).
    void setEndedHoldMs(qint64 holdMs) { m_endedHoldMs = holdMs; }

    //! What a page of the session would wait behind if asked at `nowMs`.
    Way way(qint8 sessionType, qint64 sessionIndex, qint64 nowMs) const;
    //! The page was written to the connection; one of its session that ended before goes.
    void asked(const Page& page);
    //! What a successful reply settles: the page it answers, no longer kept (none when it answers
    //! nothing that can be told: a page of a session never asked, one answered already, or one
    //! of several sessions of its type when it names none), and the pages waited for that end
    //! now because the failures nobody could claim cover every one still waited for.
    struct Settled {
        std::optional<Page> answered;
        QList<Page> unanswered;
    };
    Settled answered(const Reply& reply, qint64 nowMs);
    //! The pages a failure reply ends, which failures name nothing of: the one page waited for,
    //! or, once the failures nobody could claim are as many as the pages waited for, all of them.
    //! They stay for their genuine reply.
    QList<Page> failed(qint64 nowMs);
    //! The pages waited for whose time is up at `nowMs`: given up on. They stay for a late reply.
    QList<Page> takeOverdue(qint64 nowMs);
    //! Pages that ended and may go do so at `nowMs`.
    void expire(qint64 nowMs);
    //! When the earliest page waited for is due; none when none is.
    std::optional<qint64> nextDue() const;
    //! When the first page that ended stops keeping the other sessions of its type back; none
    //! when none does.
    std::optional<qint64> endedHoldUntil() const;
    //! Every page, no longer kept: the connection ended.
    QList<Page> takeAll();
    //! Whether a page of the chain, or of a screen, is still waited for.
    bool hasDue(bool chain) const;
    bool isEmpty() const { return m_pages.isEmpty(); }
    Echo echo() const { return m_echo; }

private:
    //! Ends every page waited for once the failures nobody could claim cover them.
    QList<Page> settleUnclaimed(qint64 nowMs);
    //! A page answered on this connection: a reply with the same messages repeats it.
    struct Answered {
        qint8 sessionType = 0;
        qint64 sessionIndex = 0;
        QList<qint64> serverIds;
    };
    //! Whether a page that ended still keeps the other sessions of its type back at `nowMs`.
    bool holdsItsType(const Page& page, qint64 nowMs) const;
    //! The session a reply with these messages answered already on this connection, if any.
    const Answered* answeredBefore(const QList<qint64>& sortedIds) const;
    void noteAnswered(const Page& page, QList<qint64> sortedIds);

    qint64 m_endedHoldMs = 30000;
    //! Pages waited for, and pages that ended and may still be answered, in the order asked.
    QList<Page> m_pages;
    QList<Answered> m_answered;
    Echo m_echo = Echo::Unknown;
    //! Failures that came while several pages were waited for.
    int m_unclaimed = 0;
};
