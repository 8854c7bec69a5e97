#include "network/Encrypt.h"

#include <array>
#include <utility>

QString Encrypt::encryptionRC4(const QString& text, const QString& key)
{
    // The partner agreed on one byte per UTF-16 unit; characters outside Latin-1 lose their high
    // byte on both sides, so this must not become UTF-8.
    if (key.isEmpty() || text.isEmpty())
        return QString();

    std::array<quint8, 256> s{};
    for (int p = 0; p < 256; ++p)
        s[p] = quint8(p);
    const qsizetype keyLength = key.size();
    quint8 j = 0;
    for (int p = 0; p < 256; ++p) {
        const quint8 keyByte = quint8(key.at(p % keyLength).unicode() & 0xFF);
        j = quint8(j + s[p] + keyByte);
        std::swap(s[p], s[j]);
    }

    QByteArray out(text.size(), Qt::Uninitialized);
    quint8 i = 0;
    j = 0;
    for (qsizetype q = 0; q < text.size(); ++q) {
        i = quint8(i + 1);
        j = quint8(j + s[i]);
        std::swap(s[i], s[j]);
        const quint8 stream = s[quint8(s[i] + s[j])];
        out[q] = char(stream ^ quint8(text.at(q).unicode() & 0xFF));
    }
    return byteToBase64String(out);
}

QString Encrypt::byteToBase64String(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}
