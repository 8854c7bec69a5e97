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
    //! A picture's encoded bytes or a voice's recording (its row names only the file).
    QByteArray media;
    //! The client id its first request carried when that was not the row's own id (a store
    //! made anew since); 0 otherwise.
    qint64 clientId = 0;

    bool operator==(const QEVMessageSend&) const = default;
};
