#pragma once

#include "network/QEVMessagePacket.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QEVProtocol;

//! A request the wire format cannot carry as it stands: a text of more than 65,535 UTF-8 bytes
//! or a list longer than its count field. Raised by the append helpers below and caught by
//! packGuarded, so that it never leaves a codec's clientPackImpl.
class QEVRequestTooLargeError : public std::length_error {
public:
    using std::length_error::length_error;
};

// Helpers shared by the codec classes: the guard that ends a reply at a short body, counted
// lists, and the two time forms of the wire.
namespace falen::codec {

//! Client protocol version carried by sign-in, activation and the version check (not the
//! packet version of every packet).
inline constexpr qint32 kClientProtocolVersion = 0x02020001;

//! Runs `read` and reports whether it reached its end. A read past the end of the packet ends
//! it early; whatever `read` had already stored stays, which is how every reply reader keeps
//! the fields before a cut.
template <typename F>
bool readGuarded(F&& read)
{
    try {
        read();
        return true;
    } catch (const QEVPacketRangeError&) {
        return false;
    }
}

//! `count` records read by `readOne`; none (absent) when the count is 0 or less. The list is
//! only returned once its last record was read, so a cut inside it drops it whole.
template <typename F>
auto readRecords(int count, F&& readOne) -> std::optional<QList<decltype(readOne())>>
{
    if (count <= 0)
        return std::nullopt;
    // No reserve: the count comes from the peer; the records themselves prove it.
    QList<decltype(readOne())> list;
    for (int i = 0; i < count; ++i)
        list.append(readOne());
    return list;
}

//! An int32 count, then that many records read by `Record::read`; an empty list (not absent)
//! when the count is 0 or less.
template <typename Record>
QList<Record> readCountedRecords(QEVMessagePacket& packet)
{
    const qint32 count = packet.readInt();
    return readRecords(count, [&] { return Record::read(packet); }).value_or(QList<Record>());
}

//! Appends a string field; a text longer than the field can carry raises QEVRequestTooLargeError
//! instead of being cut.
void appendText(QEVMessagePacket& packet, const QString& text);
//! Appends a list count in a field of `bits` (8, 16 or 32) signed bits; a count that does not fit
//! raises QEVRequestTooLargeError.
void appendCount(QEVMessagePacket& packet, qsizetype count, int bits);

//! Logs a refused request body and remembers it for buildRequest.
void noteRefusedRequest(const QEVRequestTooLargeError& tooLarge);

//! Writes a request body through `write` into a scratch packet and appends it to `packet` only
//! when it was written whole. A value the wire cannot carry (QEVRequestTooLargeError) leaves
//! `packet` as it was, is logged, and is remembered for buildRequest: packing never throws.
template <typename F>
void packGuarded(QEVMessagePacket& packet, F&& write)
{
    QEVMessagePacket body;
    try {
        write(body);
    } catch (const QEVRequestTooLargeError& tooLarge) {
        noteRefusedRequest(tooLarge);
        return;
    }
    packet.appendData(body.data());
}

//! The request packet of `command` with the codec's body (none for a bare command), or nothing
//! with the reason in *error when the codec's values cannot be put on the wire. Request
//! operations build their packets through here so that a refused request is never sent (a
//! codec packed directly appends no body instead).
std::optional<QEVMessagePacket> buildRequest(qint16 command, const QEVProtocol* codec,
                                             QString* error = nullptr);

//! An int32 count, then that many int64 values; absent when the count is 0 or less.
std::optional<QList<qint64>> readLongList(QEVMessagePacket& packet);
//! An int32 count, then that many strings; absent when the count is 0 or less.
std::optional<QStringList> readStringList(QEVMessagePacket& packet);
//! An int32 count, then the values (an absent list writes the count 0 alone).
void appendLongList(QEVMessagePacket& packet, const QList<qint64>& values);
//! A byte count, then the bytes (an empty array writes the count 0 alone).
void appendBytesWithLength(QEVMessagePacket& packet, const QByteArray& bytes);

//! An int64 millisecond time as a date of whole seconds (the remainder is dropped, toward zero).
QDateTime dateFromMillis(qint64 milliseconds);
//! How far past this machine's clock a message's time may lie and still be a time the service
//! could have taken it at: a clock set wrong is out by months or years (this one or the
//! service's), never by a century; further ahead is a made-up time (the largest the wire can
//! carry, a date in the year 9999).
constexpr qint64 kMessageTimeAheadLimitMs = 100LL * 365 * 24 * 3600 * 1000;
//! The time the service took a message (a chat message or a tip) at, to the millisecond: messages
//! of one second keep the order the service took them in, pushed, pulled or paged alike. A time
//! more than kMessageTimeAheadLimitMs past this machine's clock is no time the service took it
//! at: the message is dated when it arrived, so it neither stays on top of its list for years
//! nor dates the user's later messages after it. A time before 1970 is its whole seconds,
//! taken toward zero.
QDateTime messageDateFromMillis(qint64 milliseconds);
//! A date as int64 milliseconds with the fraction dropped; 0 for no date.
qint64 millisFromDate(const QDateTime& date);
//! A "yyyy-MM-dd HH:mm:ss" text of the full board records; an invalid date when it does not parse.
QDateTime dateFromBoardText(const QString& text);

//! MessageReplyState from its wire byte: negative is 0 (none), 0 is 2 (requested), positive 1.
qint64 replyStateFromByte(qint8 byte);

} // namespace falen::codec
