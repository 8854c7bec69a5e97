#pragma once

#include <QByteArray>

#include <array>

//! Corrected Block TEA (XXTEA) over little-endian 32-bit words, in place. The frame cipher of the
//! message server's wire format.
class QEVXXTEA {
public:
    //! The 128-bit key as the cipher uses it: four words, each from 4 bytes, first byte lowest.
    using Key = std::array<quint32, 4>;

    //! The words of a 16-byte key (shorter keys are zero-filled, longer ones cut).
    static Key makeKey(const QByteArray& key);

    //! Encrypts data in place. data's length must be a multiple of 4 and at least 8; key is
    //! 16 bytes (shorter keys are zero-filled, longer ones cut). Returns false and leaves data
    //! unchanged when the length does not fit the cipher.
    static bool encrypt(QByteArray& data, const QByteArray& key);
    //! The inverse of encrypt, with the same conditions.
    static bool decrypt(QByteArray& data, const QByteArray& key);

    //! The same on size bytes at data, with the key's words ready; nothing is allocated.
    static bool encrypt(char* data, qsizetype size, const Key& key);
    static bool decrypt(char* data, qsizetype size, const Key& key);
};
