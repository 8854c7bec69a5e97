#pragma once

#include <QString>

//! A message of the companion service shared with the partner apps on the phone.
class QPHPacket {
public:
    virtual ~QPHPacket() = default;
    //! The packet as the service's encrypted text (the "sid" of a URL); empty when it cannot be
    //! encrypted.
    virtual QString sid() const = 0;
    //! Fills the packet from such a text; a text that does not decrypt or parse leaves every field
    //! unset and the numbers 0.
    virtual void setSid(const QString& sid) = 0;
    //! One line of the fields for logs; keys and the texts handed to a partner are not shown.
    virtual QString description() const = 0;
};
