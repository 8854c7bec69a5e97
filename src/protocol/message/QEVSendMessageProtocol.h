#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

//! Sends a chat message (0x2101 -> 0x2102).
class QEVSendMessageProtocol : public QEVProtocol {
public:
    // Request.
    //! The message's local id; the reply carries it back.
    qint64 clientMessageID = 0;
    //! SendReceiverType: 0 person, 1 class, 2 custom group.
    qint8 receiverType = 0;
    //! User ids, or the one class or group id; at most 32,767.
    QList<qint64> receiverIDs;
    //! MessageContentType; bit 1 or 2 adds the suffix, bit 2 the voice length.
    qint32 contentType = 0;
    QString suffix;
    qint32 length = 0;
    //! Text bytes, picture data or voice file bytes; the reply puts the media address here.
    QByteArray content;
    qint32 msgtype = 0;
    qint8 sessionType = 0;

    // Reply.
    qint64 originateMessageID = 0;
    qint64 sessionID = 0;
    //! Receiver id -> terminate id; set only when every pair was read.
    std::optional<QMap<qint64, qint64>> terminateMessageIDs;
    QDateTime recvTime;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
