#pragma once

namespace falen::devserver {

class DevCommandTable;

//! Class boards besides their list: browsing a board or a personal page (0x4103, 0x4115), full
//! topics (0x4121), publishing topics, comments and likes (0x4105, 0x4107, 0x4109, 0x4131),
//! deleting them (0x4111, 0x4113), cover pictures (0x4117, 0x4125) and a user's topic count
//! (0x1259). New topics and comments are pushed as board notices (0x4128, 0x4127).
void registerBoardCommands(DevCommandTable& table);

} // namespace falen::devserver
