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
        //! Where the request's bytes end among those handed to the connection's socket; -1 while
        //! it is held back, never handed to it.
        qint64 queuedThrough = -1;
        //! When the last of its bytes left the socket (steady ms); -1 until then.
        qint64 writtenAt = -1;
        //! When it counts as written even if the other end has not taken its bytes (steady ms):
        //! handed to the socket, plus as long as its bytes and those before it could take on the
        //! slowest link. A path that drops everything takes nothing, and a request on it must
        //! still come due. -1 while it is held back.
        qint64 dueWrittenBy = -1;
        //! Its requester gave up on it, but it was asked (or is being asked): its reply, should it
        //! come, is still taken in its turn, and goes to nobody.
        bool retired = false;
        //! Given up on after it was written: its reply may never come, and the connection starts
        //! again as soon as it may.
        bool wantsRestart = false;
    };

    //! A new ticket for a request sent now whose reply comes as `replyCommand`.
    quint64 add(qint16 replyCommand, qint64 forumId = 0, qint64 subjectId = 0);
    //! The oldest waiting request of the reply's command, no longer waiting; ticket 0 when none
    //! waits (a reply nobody here asked for). With `subjectId`, the oldest about that record:
    //! a reply that names its record answers the request about it, also when the server left an
    //! earlier one unanswered.
    Claim take(qint16 replyCommand, std::optional<qint64> subjectId = std::nullopt);
    //! The waiting request of `ticket`, if it waits.
    std::optional<Claim> find(quint64 ticket) const;
    //! The request of `ticket` waits no more: its requester gave up on it. A server that lost
    //! it answers the later requests of its command with their own replies; one that answers it
    //! after all answers the next one in its stead, as the order of the replies says. The reply
    //! command of the retired request; none when it was not waiting.
    std::optional<qint16> retire(quint64 ticket);
    //! The request of `ticket` keeps its place for its reply, which goes to nobody
    //! (Claim::retired); `wantsRestart` as Claim::wantsRestart.
    void keepRetired(quint64 ticket, bool wantsRestart);
    //! Whether a request retired with wantsRestart still waits.
    bool wantsRestart() const;
    //! Whether a request of the reply's command waits.
    bool isWaiting(qint16 replyCommand) const;
    //! Whether a retired request of the reply's command still waits for its reply.
    bool hasRetired(qint16 replyCommand) const;
    //! The request of `ticket` was handed to the socket; its bytes end at `through`, and they
    //! should have been taken by `dueWrittenBy` (Claim::dueWrittenBy).
    void markQueued(quint64 ticket, qint64 through, qint64 dueWrittenBy);
    //! The socket's bytes have left it up to `through`: every request whose bytes all left is
    //! written at `nowMs`.
    void bytesLeft(qint64 through, qint64 nowMs);
    //! Whether a request whose bytes end by `through` is not written yet.
    bool hasUnwrittenThrough(qint64 through) const;
    //! When the longest waiting written request among those whose reply command `counts` was
    //! written, or was due to be (Claim::dueWrittenBy); none when none waits.
    std::optional<qint64> oldestWritten(const std::function<bool(qint16)>& counts) const;
    //! The reply command of that request (0 when none waits).
    qint16 oldestWrittenCommand(const std::function<bool(qint16)>& counts) const;
    //! The requests that do not want a restart yet, among those whose reply command `counts`,
    //! written (or due to be) at or before `writtenBy`.
    QList<Claim> writtenBy(qint64 writtenBy, const std::function<bool(qint16)>& counts) const;
    //! Every waiting request, oldest first, no longer waiting: the connection ended first.
    QList<Claim> takeAll();
    bool isEmpty() const { return m_waiting.isEmpty(); }

private:
    QList<Claim> m_waiting;
};
