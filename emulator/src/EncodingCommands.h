#pragma once
// The card commands of a job's card that encode its magnetic stripe or print the test card:
//   "Ss"   opens a magnetic sequence: the tracks given so far are dropped, "Dm;t;text" gives them again
//   "Se"   encodes the given tracks on the card (the card's tracks, read back by "Smr" and "Rmb;t"); without
//          an open sequence "ERROR CDE"
//   "St"   prints the test card
// The card's ejection ("Sce") is one of the card moves of DeviceCommands. All answer "OK" outside a job too.
// Run under the printer state's lock.
#include "CommandTable.h"

#include <vector>

namespace kyvemu {

class EncodingCommands {
public:
    static void AddTo(std::vector<CommandSpec>& rows);
};

} // namespace kyvemu
