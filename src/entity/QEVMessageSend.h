#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

//! What the request of a message the user sent carries beyond the message's row: sent again, the
//! request is the same bytes as the first, which is how the server knows a repeat.
struct QEVMessageSend {
    //! SendReceiverType.
    qint8 receiverType = 0;
    //! The user ids, or the one class or group id, it was sent to.
    QList<qint64> receiverIds;
    qint32 msgtype = 0;
    qint8 sessionType = 0;
    //! A picture's encoded bytes (its row names only the file it was made from).
    QByteArray media;

    bool operator==(const QEVMessageSend&) const = default;
};
