#pragma once

namespace falen::devserver {

class DevCommandTable;

//! Contact operations besides the address-book download: finding a user by phone (0x1207),
//! friend requests and their acceptance (0x1209, 0x1213), custom groups (0x1225, 0x1241),
//! removing a contact (0x1239), remark names (0x1245), the call right (0x1277) and the school
//! administrator's contact tree (0x6101).
void registerContactOperationCommands(DevCommandTable& table);

} // namespace falen::devserver
