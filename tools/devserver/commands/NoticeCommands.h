#pragma once

namespace falen::devserver {

class DevCommandTable;

//! Message operations besides routing: quick replies with their push 0x2118 (0x2116), the
//! delivery state of a sent mass message (0x2119), deleting history on the server (0x211B), and
//! administrator notices: sending one with its push 0x6107 (0x6103) and the pages of received
//! and sent ones (0x6105, 0x6109).
void registerNoticeCommands(DevCommandTable& table);

} // namespace falen::devserver
