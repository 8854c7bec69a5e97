#include "devserver/DevCommandTable.h"

#include "devserver/commands/AccountCommands.h"

namespace falen::devserver {

void registerAllCommands(DevCommandTable& table)
{
    registerAccountCommands(table);
}

} // namespace falen::devserver
