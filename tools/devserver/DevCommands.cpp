/*
 * Fills one table with the handlers of the service's command groups, so that a request code can be
 * looked up in a single place. The groups run one after another on the same table, whose add
 * replaces an entry already held under the same code.
 */
#include "devserver/DevCommandTable.h"

#include "devserver/commands/AccountCommands.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/BoardCommands.h"
#include "devserver/commands/ChatCommands.h"
#include "devserver/commands/ContactOperationCommands.h"
#include "devserver/commands/FavoriteCommands.h"
#include "devserver/commands/NoticeCommands.h"
#include "devserver/commands/SettingsCommands.h"

namespace falen::devserver {

void registerAllCommands(DevCommandTable& table)
{
    registerAccountCommands(table);
    registerAddressBookCommands(table);
    registerChatCommands(table);
    registerContactOperationCommands(table);
    registerSettingsCommands(table);
    registerBoardCommands(table);
    registerFavoriteCommands(table);
    registerNoticeCommands(table);
}

} // namespace falen::devserver
