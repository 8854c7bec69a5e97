#pragma once

#include "network/QEVData.h"

#include <QByteArray>
#include <QString>

#include <optional>

//! A packet of the message server being built or read: a growable byte buffer with a read
//! cursor. Also turns a packet into an encrypted frame and a frame back into a packet.
//!
//! Wire facts (shared with the server; do not change): requests start with the int16 command and,
//! once a packet version is set, the version as float64; replies start with the int16 command and
//! the int16 result. A frame is int32 L, the padding count P, then L - 1 bytes of XXTEA
//! ciphertext of the zero-padded packet.
//!
//! Readers raise QEVPacketRangeError when the value does not fit in what is left; the cursor then
//! stays where it was and the packet stays usable.
class QEVMessagePacket {
public:
    //! Bytes in front of the ciphertext in a frame: the length and the padding count.
    static constexpr int kFrameHeadBytes = 5;
    //! The smallest L a frame can carry: the padding count and one 8-byte cipher block.
    static constexpr int kMinFrameLength = 9;

    QEVMessagePacket() = default;
    explicit QEVMessagePacket(const QByteArray& data);

    //! Whether the server answers a request only on a signed-in session: all but the handshake
    //! (version check, activation, login), the heartbeat and the sign-out.
    static bool requestNeedsSignIn(qint16 command);

    //! Sets the process-wide packet version on the first call; later calls change nothing.
    static void setPacketVersion(double version);
    static double packetVersion();
    //! Test-only: forgets the packet version so the next setPacketVersion takes effect.
    static void resetPacketVersionForTesting();

    //! A new request packet holding the command and, when set, the packet version.
    static QEVMessagePacket packetFromCommand(qint16 command);
    //! The packet inside exactly one whole frame (length field included), cursor at 0; nothing
    //! when the bytes are not one well-formed frame. The frame is decrypted where it lies: given
    //! a frame nobody else holds (moved in), no byte is copied or allocated.
    static std::optional<QEVMessagePacket> decryptFromData(QByteArray frame);

    void appendByte(int value);
    void appendShort(int value);
    void appendInt(qint32 value);
    void appendLong(qint64 value);
    void appendDouble(double value);
    void appendUTF8String(const QString& text);
    void appendData(const QByteArray& bytes);

    qint8 readByte();
    qint16 readShort();
    qint32 readInt();
    qint64 readLong();
    double readDouble();
    //! A count of 0 gives an empty text; bytes that are not UTF-8 give a null text (the cursor
    //! still moves past them).
    QString readUTF8String();
    QByteArray readData(int length);

    //! The frame of this packet: its bytes padded with zeros (to at least 8, then to a multiple
    //! of 4) and encrypted. The frame is the one buffer allocated; the packet stays as it was.
    QByteArray encrypt() const;

    const QByteArray& data() const { return m_data; }
    int currentPostion() const { return m_currentPostion; }

private:
    QByteArray m_data;
    int m_currentPostion = 0;
};
