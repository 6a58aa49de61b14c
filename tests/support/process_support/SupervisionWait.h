#pragma once
// Waits on a printer's supervision as seen from outside the centre service: its stored printer ID and a
// listening instance of its broker pipe. Each look at the pipe allows the service a whole second to answer, so
// a busy machine (many printers, tests side by side) does not pass for a printer that is not supervised.
#include "process_support/CentreProcess.h"
#include "WaitUntil.h"

#include "platform/NamedPipe.h"

#include <string>

namespace centretest {

// True while the printer ID's broker pipe has, or within a second gets, a listening instance; false at once
// when the pipe is absent.
inline bool BrokerListens(const std::string& printerId) {
    return !printerId.empty() && platform::WaitNamedPipe(CentreService::BrokerPipe(printerId), 1000);
}

// The printer's ID once it is stored and its broker pipe listens; "" after timeoutMs.
inline std::string WaitSupervised(const std::string& printerName, int timeoutMs) {
    std::string id;
    const bool found = kyvtest::WaitUntil(
        [&] {
            id = CentreService::StoredPrinterId(printerName);
            return BrokerListens(id);
        },
        timeoutMs);
    return found ? id : std::string();
}

// True once the printer ID's broker pipe is gone (within timeoutMs).
inline bool WaitUnsupervised(const std::string& printerId, int timeoutMs) {
    return kyvtest::WaitUntil([&] { return !BrokerListens(printerId); }, timeoutMs);
}

} // namespace centretest
