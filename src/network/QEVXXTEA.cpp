/*
 * Encrypts and decrypts a buffer in place with XXTEA, treating it as one block of little-endian
 * 32-bit words. The public calls check the size and then run the word loops, which rely on that
 * check. Both directions must get the same length and key, as the length sets the number of
 * rounds.
 */
#include "network/QEVXXTEA.h"

#include <QtEndian>

namespace {

constexpr quint32 kDelta = 0x9E3779B9u;

using Key = QEVXXTEA::Key;

// The words are read and written where they lie: a frame's ciphertext starts 5 bytes into it,
// so they need not be aligned.
inline quint32 loadWord(const uchar* words, quint32 index)
{
    return qFromLittleEndian<quint32>(words + 4 * index);
}

inline void storeWord(uchar* words, quint32 index, quint32 value)
{
    qToLittleEndian(value, words + 4 * index);
}

inline quint32 mx(quint32 sum, quint32 y, quint32 z, quint32 p, quint32 e, const Key& k)
{
    // y is the next word and z the previous one, with the ends joined. The index stays within 0 to
    // 3: p = 5 and e = 2 give 1 ^ 2 = 3.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encryptWords(uchar* v, quint32 n, const Key& k)
{
    // Short blocks get more rounds: 32 for 2 words, 23 for 3, and 6 from 53 words on.
    quint32 rounds = 6 + 52 / n;
    quint32 sum = 0;
    quint32 z = loadWord(v, n - 1);
    quint32 y = 0;
    do {
        sum += kDelta;
        const quint32 e = (sum >> 2) & 3;
        quint32 p = 0;
        for (; p < n - 1; ++p) {
            y = loadWord(v, p + 1);
            z = loadWord(v, p) + mx(sum, y, z, p, e, k);
            storeWord(v, p, z);
        }
        // The last word's next neighbour is word 0, already changed in this round; p has reached n
        // - 1.
        y = loadWord(v, 0);
        z = loadWord(v, n - 1) + mx(sum, y, z, p, e, k);
        storeWord(v, n - 1, z);
    } while (--rounds);
}

void decryptWords(uchar* v, quint32 n, const Key& k)
{
    quint32 rounds = 6 + 52 / n;
    // The sum of encryption's last round, wrapping at 32 bits just as the repeated additions do.
    quint32 sum = rounds * kDelta;
    quint32 y = loadWord(v, 0);
    quint32 z = 0;
    do {
        const quint32 e = (sum >> 2) & 3;
        quint32 p = n - 1;
        // Runs from the last word down, undoing the steps in reverse, so each word meets the
        // neighbours it was encrypted with.
        for (; p > 0; --p) {
            z = loadWord(v, p - 1);
            y = loadWord(v, p) - mx(sum, y, z, p, e, k);
            storeWord(v, p, y);
        }
        z = loadWord(v, n - 1);
        y = loadWord(v, 0) - mx(sum, y, z, p, e, k);
        storeWord(v, 0, y);
        sum -= kDelta;
    } while (--rounds);
}

bool fits(qsizetype size)
{
    return size >= 8 && size % 4 == 0;
}

} // namespace

QEVXXTEA::Key QEVXXTEA::makeKey(const QByteArray& key)
{
    uchar bytes[16] = {};
    // Bytes past the sixteenth are ignored; a shorter key keeps zeros in the remaining places.
    for (int i = 0; i < 16 && i < key.size(); ++i)
        bytes[i] = uchar(key.at(i));
    return {loadWord(bytes, 0), loadWord(bytes, 1), loadWord(bytes, 2), loadWord(bytes, 3)};
}

bool QEVXXTEA::encrypt(char* data, qsizetype size, const Key& key)
{
    if (!fits(size))
        return false;
    encryptWords(reinterpret_cast<uchar*>(data), quint32(size / 4), key);
    return true;
}

bool QEVXXTEA::decrypt(char* data, qsizetype size, const Key& key)
{
    if (!fits(size))
        return false;
    decryptWords(reinterpret_cast<uchar*>(data), quint32(size / 4), key);
    return true;
}

bool QEVXXTEA::encrypt(QByteArray& data, const QByteArray& key)
{
    // Checking the size first means a refused buffer is neither detached from its other holders
    // nor changed.
    return fits(data.size()) && encrypt(data.data(), data.size(), makeKey(key));
}

bool QEVXXTEA::decrypt(QByteArray& data, const QByteArray& key)
{
    return fits(data.size()) && decrypt(data.data(), data.size(), makeKey(key));
}
