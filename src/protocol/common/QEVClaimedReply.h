#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QMetaType>
#include <QString>

#include <memory>

//! A reply as the connection announces it to whoever sent the request: the ticket the request
//! got when it was sent, the server's result and text, and the decoded reply. One connection
//! answers the requests of a command in the order they were sent, so each reply carries the
//! ticket of the oldest request of its command still waiting; a requester acts only on its own
//! tickets.
struct QEVClaimedReply {
    //! Results the connection gives itself: the connection ended before the reply came, the
    //! reply could not be read, or it did not come in time.
    static constexpr qint16 kResultConnectionLost = -1;
    static constexpr qint16 kResultUnreadable = -2;
    static constexpr qint16 kResultTimedOut = -3;

    quint64 ticket = 0;
    qint16 result = 0;
    //! The server's text of a refusal, or the connection's own.
    QString text;
    //! The board the request named, for replies that name none themselves (a published topic).
    qint64 forumId = 0;
    //! The decoded reply of a granted request; empty for replies without a body.
    std::shared_ptr<QEVProtocol> reply;

    bool ok() const { return result == 0; }
    template <typename Codec>
    std::shared_ptr<Codec> replyAs() const
    {
        return std::dynamic_pointer_cast<Codec>(reply);
    }
};

Q_DECLARE_METATYPE(QEVClaimedReply)
