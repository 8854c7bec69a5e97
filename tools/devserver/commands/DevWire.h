#pragma once

#include "network/QEVMessagePacket.h"

#include <QByteArray>
#include <QList>

namespace falen::devserver {

//! A chat message as the server keeps it, seen by one user: the record of the message, push,
//! pull and history bodies.
struct DevMessageRecord {
    //! The server id of this user's copy (the sender's own message id for the sender).
    qint64 messageId = 0;
    qint64 senderId = 0;
    qint8 sessionType = 0;
    qint64 sessionId = 0;
    qint32 kind = 1;
    qint32 length = 0;
    qint64 timeMs = 0;
    QByteArray content;
    //! The quick-reply byte: -1 none asked for, 0 asked for, 1 answered.
    qint8 reply = -1;
    bool silent = false;
};

//! Writers of the server side of the message bodies (the client's codecs read them).
namespace DevWire {

void appendMessageRecord(QEVMessagePacket& packet, const DevMessageRecord& record);
//! How many bytes appendMessageRecord writes for it.
qsizetype messageRecordBytes(const DevMessageRecord& record);
//! A byte count, then the records (at most 127 fit).
void appendMessageRecords(QEVMessagePacket& packet, const QList<DevMessageRecord>& records);

//! The length field of the frame a packet of this many bytes goes out in.
qint64 frameLength(qsizetype packetBytes);
//! The longest frame a client takes (the length field's largest value).
qint64 maxFrameLength();

//! The records of one reply (a pull, a history page) together stay under a byte budget, well
//! under the largest frame a client takes: a reply of more would be refused whole and asked for
//! again for ever. A record larger than the budget goes alone.
class ReplyBudget {
public:
    static constexpr qsizetype kBytes = 4 << 20;
    //! Whether the record still fits the reply; if so it is counted in.
    bool take(const DevMessageRecord& record);

private:
    qsizetype m_bytes = 0;
    int m_records = 0;
};

} // namespace DevWire

} // namespace falen::devserver
