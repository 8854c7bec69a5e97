#pragma once

namespace falen::devserver {

class DevCommandTable;

//! Version check, activation, login, heartbeat and logout.
void registerAccountCommands(DevCommandTable& table);

} // namespace falen::devserver
