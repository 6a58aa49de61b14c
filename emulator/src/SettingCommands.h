#pragma once
// The printer settings of the card model's "PRN" keys, each a write ("P...;value", answered "OK") and a read
// ("R...", answered with the value as set):
//
//   "Pmcc;h" / "Pmcc;l", "Rmcc"  magnetic coercivity, high or low
//   "Psps;n", "Rsps"             short panel shift, 0 to 20
//   "Pmsp;n", "Rmsp"             monochrome print speed, 1 to 10
//
// and the device settings of the maintenance page, written and read with a sub-command field:
//
//   "Prm;s;1" / "Prm;s;0", "Rrm;s"      magnetic encoder on or off (on at start)
//   "Pkine;M;E" / "Pkine;M;D", "Rkine;M" kinetic mode enabled or disabled (disabled at start)
//
// Every setting is kept in memory until the emulator ends; a printer reset keeps it.
//
// The standby delay ("Psdt"/"Rsdt") and the duplex mode ("Pdx"/"Rdx") are DeviceCommands'. A value out of range
// or malformed is refused with "ERROR PARAMETRES" and leaves the setting as it was. All functions run under the
// printer state's lock.
#include "CommandTable.h"

#include <vector>

namespace kyvemu {

class SettingCommands {
public:
    // Rows for the command table.
    static std::vector<CommandSpec> Commands();
    // Appends the rows to a command table.
    static void AddTo(std::vector<CommandSpec>& rows);
};

} // namespace kyvemu
