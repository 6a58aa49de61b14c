#pragma once
// What the print-checkpoint supervision needs of the status manager it runs beside: the shared status
// reading, the sleep state the polling thread follows, the job conditions it publishes and the bounded
// send to the notification clients.
#include "BidiCom/ComRequest.h"
#include "printerstatus/PrinterStatus.h"

#include <cstdint>
#include <vector>

namespace quillon {

class IPrintCheckpointHost {
public:
    virtual ~IPrintCheckpointHost() = default;
    // Reads the printer's status (under the poll lock) and copies it to *out. Thread-safe.
    virtual void GetStatus(ComRequest* request, PrinterStatus* out, int32_t force, int32_t retry) = 0;
    // True while the printer went from standby to sleep mode. Thread-safe.
    virtual bool IsAsleep() = 0;
    // Sets or clears the job condition of a print code raised at job level; ClearJobConditions clears them
    // all. Thread-safe.
    virtual void SetJobCondition(int32_t printCode, bool on) = 0;
    virtual void ClearJobConditions() = 0;
    // Sends a record to the clients of kind within the send bound; it ends early on a stop. 1 taken, 0
    // refused, -1 no answer.
    virtual int32_t SendBounded(int32_t kind, const std::vector<uint8_t>& record) = 0;
};

} // namespace quillon
