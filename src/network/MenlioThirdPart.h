#pragma once

#include <QString>

//! Entry point of the photo-question partner's request signing used by the HTTP API.
class MenlioThirdPart {
public:
    //! The signature field value of `text` under the partner key `key`.
    static QString EncryptionRC4_(const QString& text, const QString& key);
};
