#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

//! Reads within a picture's bytes only: every offset is checked against the size (has) before
//! a value is read at it.
class QEVByteReader {
public:
    explicit QEVByteReader(const QByteArray& data)
        : m_data(reinterpret_cast<const uchar*>(data.constData()))
        , m_size(data.size())
    {
    }
    qsizetype size() const { return m_size; }
    bool has(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at;
    }
    uchar byte(qsizetype at) const { return m_data[at]; }
    quint16 big16(qsizetype at) const { return qFromBigEndian<quint16>(m_data + at); }
    quint32 big32(qsizetype at) const { return qFromBigEndian<quint32>(m_data + at); }
    quint16 little16(qsizetype at) const { return qFromLittleEndian<quint16>(m_data + at); }
    quint32 little32(qsizetype at) const { return qFromLittleEndian<quint32>(m_data + at); }
    bool matches(qsizetype at, const char* text, qsizetype count) const
    {
        return has(at, count) && memcmp(m_data + at, text, size_t(count)) == 0;
    }
    const uchar* data() const { return m_data; }

    //! Where a chain of sub-blocks that starts at `at` ends (each a length byte and that many
    //! bytes, up to an empty one, as a GIF's blocks hold their data): just after the empty one,
    //! or -1 when the bytes end first.
    qsizetype afterSubBlocks(qsizetype at) const
    {
        while (has(at, 1)) {
            const uchar length = byte(at);
            if (length == 0)
                return at + 1;
            at += 1 + length;
        }
        return -1;
    }

private:
    const uchar* m_data;
    qsizetype m_size;
};
