#pragma once
// The maintenance commands of the properties dialog's device actions that the other tables do not answer:
// the magnetic sequence's closing "Ste" (its opening "Ss" is EncodingCommands'; the stripe itself is
// DeviceCommands' "Dm", "Smw", "Smr" and "Rmb;t"), and the print-head key "Pkn;key" (one non-empty field). Each answers
// "OK"; a refusal is a fixed reply set over the control channel. Besides, the information service's network
// address "Rip", answered with the loopback address the printer listens on, so that its echo reaches the printer.
#include "CommandTable.h"

#include <vector>

namespace kyvemu {

class DeviceComCommands {
public:
    // Appends the rows to the command table's.
    static void AddTo(std::vector<CommandSpec>& rows);
};

} // namespace kyvemu
