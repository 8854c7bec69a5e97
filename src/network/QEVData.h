#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

//! A read past the end of a packet's bytes. Nothing has been consumed when it is raised.
class QEVPacketRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

//! The wire types on a plain byte buffer: big-endian integers, IEEE 754 doubles, strings as an
//! int16 byte count then UTF-8. Writers append; readers take an offset and raise
//! QEVPacketRangeError when the value does not fit in the buffer.
namespace QEVData {

//! Longest UTF-8 text a string field can carry (its count is 16 bits wide).
inline constexpr int kMaxStringBytes = 0xFFFF;

void appendByte(QByteArray& data, int value);
void appendShort(QByteArray& data, int value);
void appendInt(QByteArray& data, qint32 value);
void appendLong(QByteArray& data, qint64 value);
void appendDouble(QByteArray& data, double value);
//! Null and empty texts write the count 0. A text longer than kMaxStringBytes is cut at the last
//! whole character that fits (the format cannot carry more) and a warning is logged.
void appendUTF8String(QByteArray& data, const QString& text);

qint8 readByte(const QByteArray& data, qsizetype offset);
qint16 readShort(const QByteArray& data, qsizetype offset);
qint32 readInt(const QByteArray& data, qsizetype offset);
qint64 readLong(const QByteArray& data, qsizetype offset);
double readDouble(const QByteArray& data, qsizetype offset);
//! The string at offset; *length receives 2 + count. A count of 0 gives an empty text, bytes that
//! are not UTF-8 give a null text.
QString readUTF8String(const QByteArray& data, qsizetype offset, int* length);

} // namespace QEVData
