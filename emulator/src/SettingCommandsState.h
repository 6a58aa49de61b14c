#pragma once
// The printer settings that the settings library reads and writes with printer commands (see SettingCommands.h).
// Part of PrinterModel, guarded by its lock.
#include <string>

namespace kyvemu {

struct SettingCommandsState {
    char magneticCoercivity = 'h';      // "Pmcc;h|l" / "Rmcc": high or low coercivity
    std::string shortPanelShift = "3";  // "Psps;n" / "Rsps": 0 to 20
    std::string monochromeSpeed = "10"; // "Pmsp;n" / "Rmsp": 1 to 10
    char magneticEncoder = '1';         // "Prm;s;0|1" / "Rrm;s": the magnetic encoder on (1) or off (0)
    char kineticMode = 'D';             // "Pkine;M;E|D" / "Rkine;M": the kinetic mode enabled or disabled
};

} // namespace kyvemu
