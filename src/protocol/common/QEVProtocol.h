#pragma once

#include "network/QEVMessagePacket.h"

//! Base of the codec classes, one subclass per server operation (named after it with the suffix
//! "Protocol"). A codec is a plain record: the sender fills it and packs the request body; a
//! reply handler unpacks the reply body into it and posts it. Both steps do nothing here.
class QEVProtocol {
public:
    QEVProtocol() = default;
    virtual ~QEVProtocol() = default;
    QEVProtocol(const QEVProtocol&) = default;
    QEVProtocol& operator=(const QEVProtocol&) = default;

    //! Appends the request body to a packet that already holds the command and packet version.
    virtual void clientPackImpl(QEVMessagePacket& packet) const { Q_UNUSED(packet); }
    //! Reads the reply body from a packet whose command and result code were already read.
    //! May raise QEVPacketRangeError when the codec reads without a guard; the dispatcher
    //! catches it and drops the packet.
    virtual void clientUnpackImpl(QEVMessagePacket& packet) { Q_UNUSED(packet); }
};
