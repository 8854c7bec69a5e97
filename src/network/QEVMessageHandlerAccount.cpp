// Request operations of the handshake on every connect.
#include "network/QEVMessageHandler.h"

#include "foundation/Utils.h"
#include "network/QEVConnectionAccount.h"

#include <QSysInfo>

namespace {

QString clientVersionText()
{
    return QStringLiteral(FALEN_VERSION);
}

} // namespace

// Sends nothing about the account, so it does not depend on a user id or password.
void QEVMessageHandler::clientVersionCheck()
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1249);
    packet.appendInt(kProtocolVersion);
    packet.appendUTF8String(clientVersionText());
    sendPacket(std::move(packet));
}

void QEVMessageHandler::login()
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1101);
    // Fields are appended without names, so their order and types are the format; a moved field
    // shifts all that follow.
    packet.appendLong(account().userId());
    packet.appendUTF8String(account().password());
    packet.appendInt(kProtocolVersion);
    packet.appendUTF8String(Utils::UUID());
    packet.appendUTF8String(clientVersionText());
    packet.appendUTF8String(QSysInfo::currentCpuArchitecture()); // phone model
    packet.appendUTF8String(QSysInfo::productType() + QLatin1Char(' ')
                            + QSysInfo::productVersion());
    sendPacket(std::move(packet));
}

// Identifies the account by phone number, where login sends the user id.
void QEVMessageHandler::activeAccount()
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1201);
    packet.appendUTF8String(account().phoneNumber());
    packet.appendUTF8String(account().password());
    packet.appendInt(kProtocolVersion);
    sendPacket(std::move(packet));
}

// Sends the command with no fields. The logout notification waits for processLogout to read result
// 0 from the 0x1104 reply.
void QEVMessageHandler::logout()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x1103));
}
