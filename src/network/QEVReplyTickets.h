#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

//! The requests of one connection still waiting for their replies. The server answers the
//! requests of a command in the order they were sent, so a reply belongs to the oldest waiting
//! request of its command; each request is known by a ticket unique in the process, which the
//! announced reply carries back to whoever sent it.
class QEVReplyTickets {
public:
    struct Claim {
        quint64 ticket = 0;
        qint16 replyCommand = 0;
        //! The board the request named, for replies that name none themselves.
        qint64 forumId = 0;
        //! The record the request was about (a contact's relation id, a group's id), for replies
        //! that must name the same one.
        qint64 subjectId = 0;
        //! When the request was written (steady ms); -1 while it is held back unwritten.
        qint64 writtenAt = -1;
    };

    //! A new ticket for a request sent now whose reply comes as `replyCommand`.
    quint64 add(qint16 replyCommand, qint64 forumId = 0, qint64 subjectId = 0);
    //! The oldest waiting request of the reply's command, no longer waiting; ticket 0 when none
    //! waits (a reply nobody here asked for). With `subjectId`, the oldest about that record:
    //! a reply that names its record answers the request about it, also when the server left an
    //! earlier one unanswered.
    Claim take(qint16 replyCommand, std::optional<qint64> subjectId = std::nullopt);
    //! The request of `ticket` waits no more: its requester gave up on it. A server that lost
    //! it answers the later requests of its command with their own replies; one that answers it
    //! after all answers the next one in its stead, as the order of the replies says. The reply
    //! command of the retired request; none when it was not waiting.
    std::optional<qint16> retire(quint64 ticket);
    //! Whether a request of the reply's command waits.
    bool isWaiting(qint16 replyCommand) const;
    //! The request of `ticket` was written at `nowMs`; so were all held back ones when 0.
    void markWritten(quint64 ticket, qint64 nowMs);
    //! When the longest waiting written request among those whose reply command `counts` was
    //! written; none when none waits.
    std::optional<qint64> oldestWritten(const std::function<bool(qint16)>& counts) const;
    //! The reply command of that request (0 when none waits).
    qint16 oldestWrittenCommand(const std::function<bool(qint16)>& counts) const;
    //! Every waiting request, oldest first, no longer waiting: the connection ended first.
    QList<Claim> takeAll();
    bool isEmpty() const { return m_waiting.isEmpty(); }

private:
    QList<Claim> m_waiting;
};
