#include "devserver/DevCommandTable.h"

#include "devserver/commands/AccountCommands.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/ChatCommands.h"

namespace falen::devserver {

void registerAllCommands(DevCommandTable& table)
{
    registerAccountCommands(table);
    registerAddressBookCommands(table);
    registerChatCommands(table);
}

} // namespace falen::devserver
