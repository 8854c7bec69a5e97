#include "network/QEVXXTEA.h"

#include <array>
#include <vector>

namespace {

constexpr quint32 kDelta = 0x9E3779B9u;

using Key = std::array<quint32, 4>;

quint32 loadWord(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

void storeWord(uchar* p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

Key makeKey(const QByteArray& key)
{
    uchar bytes[16] = {};
    for (int i = 0; i < 16 && i < key.size(); ++i)
        bytes[i] = uchar(key.at(i));
    return {loadWord(bytes), loadWord(bytes + 4), loadWord(bytes + 8), loadWord(bytes + 12)};
}

inline quint32 mx(quint32 sum, quint32 y, quint32 z, quint32 p, quint32 e, const Key& k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encryptWords(quint32* v, quint32 n, const Key& k)
{
    quint32 rounds = 6 + 52 / n;
    quint32 sum = 0;
    quint32 z = v[n - 1];
    quint32 y = 0;
    do {
        sum += kDelta;
        const quint32 e = (sum >> 2) & 3;
        quint32 p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    } while (--rounds);
}

void decryptWords(quint32* v, quint32 n, const Key& k)
{
    quint32 rounds = 6 + 52 / n;
    quint32 sum = rounds * kDelta;
    quint32 y = v[0];
    quint32 z = 0;
    do {
        const quint32 e = (sum >> 2) & 3;
        quint32 p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    } while (--rounds);
}

template <typename Fn>
bool run(QByteArray& data, const QByteArray& key, Fn fn)
{
    if (data.size() < 8 || data.size() % 4 != 0)
        return false;
    const quint32 n = quint32(data.size() / 4);
    uchar* bytes = reinterpret_cast<uchar*>(data.data());
    // Small buffers stay on the stack; frames are mostly well under 1 KiB.
    std::array<quint32, 256> small;
    std::vector<quint32> large;
    quint32* words = small.data();
    if (n > small.size()) {
        large.resize(n);
        words = large.data();
    }
    for (quint32 i = 0; i < n; ++i)
        words[i] = loadWord(bytes + 4 * i);
    fn(words, n, makeKey(key));
    for (quint32 i = 0; i < n; ++i)
        storeWord(bytes + 4 * i, words[i]);
    return true;
}

} // namespace

bool QEVXXTEA::encrypt(QByteArray& data, const QByteArray& key)
{
    return run(data, key, encryptWords);
}

bool QEVXXTEA::decrypt(QByteArray& data, const QByteArray& key)
{
    return run(data, key, decryptWords);
}
