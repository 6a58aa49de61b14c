#pragma once
// The printer's cleaning sequence and what goes with it:
//   "Scp;T card", "Scp;Adhesive card"  run a cleaning with a card from the feeder: the "cleaning" flag (info
//                                      bit 5) is set for cleaningDurationMs, then "OK" and the run is counted;
//                                      "FEEDER EMPTY" when the feeder is empty; "DUVO" while the card fault is
//                                      set (flag "card_fault", by the control channel); other types "ERROR
//                                      PARAMETRES"
//   "Scs"                              acknowledges the pending error: clears the card fault, "OK"
//   "Rco;n", "Rco;cnac"                the cleaning-card and adhesive-card runs counted so far
// Run under the printer state's lock, as every command handler.
#include "CommandTable.h"

namespace kyvemu {

CommandAnswer StartCleaning(PrinterModel& printer, const CommandRequest& request);
CommandAnswer AcknowledgeCleaningError(PrinterModel& printer, const CommandRequest& request);
CommandAnswer ReadCleaningCounter(PrinterModel& printer, const CommandRequest& request);

} // namespace kyvemu
