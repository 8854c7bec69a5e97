#pragma once

#include <QByteArray>

//! Corrected Block TEA (XXTEA) over little-endian 32-bit words, in place. The frame cipher of the
//! message server's wire format.
class QEVXXTEA {
public:
    //! Encrypts data in place. data's length must be a multiple of 4 and at least 8; key is
    //! 16 bytes (shorter keys are zero-filled, longer ones cut). Returns false and leaves data
    //! unchanged when the length does not fit the cipher.
    static bool encrypt(QByteArray& data, const QByteArray& key);
    //! The inverse of encrypt, with the same conditions.
    static bool decrypt(QByteArray& data, const QByteArray& key);
};
