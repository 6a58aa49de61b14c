#pragma once
// A printer's status reader: the one place that reads the printer's status without a command, and the cache
// every other user of the printer's status is served from.
#include "BidiCom/ComRequest.h"

#include "printerstatus/PrinterStatus.h"

#include <cstdint>

namespace quillon {

class PrinterInstance;

class IStatusReaderManager {
public:
    // Binds the reader to its printer and builds its own link. 1 ready; 0 when already initialized, printer
    // is null or the link cannot be built. printer must outlive the reader.
    virtual int32_t Initialize(PrinterInstance* printer) = 0;

    // Serves the cached status or reads a fresh one (see StatusReaderManager). Copies the status into *out
    // (its logger field is kept). Non-zero only when a reading was made during this call and succeeded.
    // Blocks: the reading (at most 1000 ms an attempt), the spacing wait and the retry pauses, all under the
    // reader's lock; a stop event of the request ends the wait at once. Thread-safe.
    virtual int32_t GetPrinterStatus(ComRequest* request, PrinterStatus* out, int32_t reopen, int32_t force,
                                     int32_t retry) = 0;

    // Puts a status that came with a command's reply into the cache (valid or not). Waits for a reading in
    // progress to end (at most one reading attempt with its pauses). Always returns 0. Thread-safe.
    virtual int32_t SetPrinterStatus(const PrinterStatus& status) = 0;

    virtual ~IStatusReaderManager() = default;
};

} // namespace quillon
