#pragma once
// The printer settings that the settings library reads and writes with printer commands (see SettingCommands.h).
// Part of PrinterModel, guarded by its lock.
#include <string>

namespace kyvemu {

struct SettingCommandsState {
    char magneticCoercivity = 'h';      // "Pmcc;h|l" / "Rmcc": high or low coercivity
    std::string shortPanelShift = "3";  // "Psps;n" / "Rsps": 0 to 20
    std::string monochromeSpeed = "10"; // "Pmsp;n" / "Rmsp": 1 to 10
};

} // namespace kyvemu
