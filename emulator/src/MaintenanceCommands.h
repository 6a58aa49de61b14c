#pragma once
// What the maintenance wizards send beyond the cleaning sequence of CleaningCommands.h:
//   "Scp"    the cleaning sequence of a printer whose firmware takes no card type: run as "Scp;Adhesive card"
//   "Scp;L"  the laminator's cleaning sequence: "OK" (its complaints, "ERR LAMI DUVO" and "ERR LAMI NO
//            DUVO", are fixed replies set by the control channel)
// Any other "Scp" form goes on to StartCleaning. Run under the printer state's lock, as every command handler.
#include "CommandTable.h"

#include <vector>

namespace kyvemu {

class MaintenanceCommands {
public:
    // Puts the rows in front of rows, so that they are found before the base rows of the same name.
    static void AddTo(std::vector<CommandSpec>& rows);

    static CommandAnswer StartMaintenanceCleaning(PrinterModel& printer, const CommandRequest& request);
};

} // namespace kyvemu
