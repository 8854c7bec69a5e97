#pragma once

namespace falen::devserver {

class DevCommandTable;

//! Favourites: pages of them (0x1271), saving one (0x1273) and deleting some (0x1275).
void registerFavoriteCommands(DevCommandTable& table);

} // namespace falen::devserver
