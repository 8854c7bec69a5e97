#pragma once

#include "network/QEVMessagePacket.h"
#include "protocol/common/QEVProtocol.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace falen::test {

//! A reply body written field by field. Every top-level write marks a field boundary; writes
//! between begin() and end() (a list, a nested record) count as one field.
class Body {
public:
    Body& byte(int value);
    Body& i16(int value);
    Body& i32(qint32 value);
    Body& i64(qint64 value);
    Body& str(const QString& text);
    Body& raw(const QByteArray& bytes);
    Body& begin();
    Body& end();

    QByteArray bytes() const { return m_packet.data(); }
    //! Byte offsets at which a top-level field ends.
    const QList<int>& marks() const { return m_marks; }

private:
    Body& wrote();
    QEVMessagePacket m_packet;
    QList<int> m_marks;
    int m_depth = 0;
};

//! The request body a codec packs (no command, no version).
QByteArray packBody(const QEVProtocol& codec);
//! A request case's packer: a codec of type Codec filled by `fill`, then packed.
template <typename Codec, typename Fill>
std::function<QByteArray()> packed(Fill fill)
{
    return [fill] {
        Codec codec;
        fill(codec);
        return packBody(codec);
    };
}

//! The date `s` whole seconds after 1970, as the codecs make them.
inline QDateTime seconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s);
}

//! Hex of bytes, upper case, no separators.
QString hex(const QByteArray& bytes);
//! Bytes from hex, ignoring blanks.
QByteArray unhex(const QString& text);

//! Decodes the body cut at every byte offset (whole body included) into a fresh codec and calls
//! check(codec, complete) with the number of top-level fields that lie wholly before the cut.
template <typename Codec>
void forEachCut(const Body& body, const std::function<void(const Codec&, int complete)>& check)
{
    const QByteArray full = body.bytes();
    for (int length = 0; length <= full.size(); ++length) {
        Codec codec;
        QEVMessagePacket packet(full.left(length));
        codec.clientUnpackImpl(packet);
        int complete = 0;
        for (const int mark : body.marks())
            complete += mark <= length ? 1 : 0;
        SCOPED_TRACE(QStringLiteral("cut at %1 of %2 bytes, %3 fields whole")
                         .arg(length)
                         .arg(full.size())
                         .arg(complete)
                         .toStdString());
        check(codec, complete);
        if (::testing::Test::HasFailure())
            return;
    }
}

//! One request case: a codec filled by `make` must pack exactly `expectedHex`.
struct PackCase {
    const char* name;
    std::function<QByteArray()> pack;
    QString expectedHex;
};
void expectPacks(const QList<PackCase>& cases);

} // namespace falen::test
