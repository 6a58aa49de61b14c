#pragma once
// The open printer handles of this process. A handle is a number that is looked up on every call, so a
// closed, forged or stale handle is refused (6) instead of being dereferenced.
#include "platform/PrinterApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace spooler {

struct PrinterHandleState {
    std::mutex mutex;             // one call at a time on a handle
    int64_t printerId = 0;        // the queue's row: survives a rename
    uint32_t access = 0;          // rights granted at open
    std::string datatype;         // default data type of documents started on the handle
    std::vector<uint8_t> devMode; // DEVMODE given at open (stored form), may be empty
    // The document being written on the handle.
    uint32_t jobId = 0;
    int spoolFd = -1;
    uint64_t written = 0;
    uint32_t pages = 0;
    bool inPage = false;
    uint32_t writeError = 0; // a write that failed: the document lacks bytes, so it fails and is not queued

    bool CanAdminister() const { return (access & PRINTER_ACCESS_ADMINISTER) != 0; }
};

class PrinterHandleTable {
public:
    static PrinterHandleTable& Instance();

    PrinterHandle Add(std::shared_ptr<PrinterHandleState> state);
    // The state of an open handle, null (and last error 6) for any other value.
    std::shared_ptr<PrinterHandleState> Find(PrinterHandle handle);
    // Removes the handle; null when it was not open.
    std::shared_ptr<PrinterHandleState> Remove(PrinterHandle handle);

private:
    std::mutex mutex_;
    std::map<uintptr_t, std::shared_ptr<PrinterHandleState>> handles_;
    uintptr_t next_ = 0x5000;
};

} // namespace spooler
} // namespace platform
