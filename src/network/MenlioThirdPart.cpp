/*
 * Passes text and key unchanged to the RC4 and Base64 routine.
 */
#include "network/MenlioThirdPart.h"

#include "network/Encrypt.h"

QString MenlioThirdPart::EncryptionRC4_(const QString& text, const QString& key)
{
    return Encrypt::encryptionRC4(text, key);
}
