#pragma once

#include <QByteArray>
#include <QString>

//! The photo-question partner's signature cipher: RC4 over the low byte of each UTF-16 unit of a
//! text, then standard Base64. Stateless; safe on any thread.
class Encrypt {
public:
    //! RC4 of `text` under `key` (both taken unit by unit, high bytes dropped), as Base64.
    //! An empty text gives an empty result; an empty key gives an empty result as well.
    static QString encryptionRC4(const QString& text, const QString& key);
    //! Standard Base64 with padding and no line breaks; empty for no bytes.
    static QString byteToBase64String(const QByteArray& bytes);
};
