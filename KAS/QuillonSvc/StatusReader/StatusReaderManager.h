#pragma once
// The status reader of one printer. It reads over a link of its own (a LowComLayer), so a status reading never
// waits for a client's printer session, spaces the readings ("SRMMTVP" ms), and retries a failed reading
// within windows that depend on whether the printer answered at all ("SRMMTVFR1"/"SRMMTVFR2" seconds, or the
// "...NS" pair after a reading that came back without a status trailer). The tuning values are read from the
// application parameters each time they are needed.
//
// Thread safety: every operation runs under the reader's lock. Lock order: a session manager that calls the
// reader holds its own lock first.
#include "BidiCom/IStatusReaderManager.h"

#include "criticalsection/CriticalSection.h"

#include <atomic>
#include <memory>

namespace quillon {

class IAppParamManager;
class IBidiCom;
class ILogger;

class StatusReaderManager : public IStatusReaderManager {
public:
    // logger may be null; parameters may be null (the defaults are then used); neither is owned.
    StatusReaderManager(ILogger* logger, IAppParamManager* parameters);
    ~StatusReaderManager() override;
    StatusReaderManager(const StatusReaderManager&) = delete;
    StatusReaderManager& operator=(const StatusReaderManager&) = delete;

    int32_t Initialize(PrinterInstance* printer) override;

    // 1. Not initialized: the current status, 0.
    // 2. A reading is due when the last status was never read or is older than "SRMMTVP" ms.
    // 3. Not due, no force: the cached status, 0.
    // 4. Not due, force: waits the rest of "SRMMTVP" counted from the last reading attempt, then reads.
    // 5. A failed reading is retried (when retry is set) every "SRMMTVP" ms while no stop event is set, the last
    //    attempt took at most FR1 seconds, at most FR2 seconds passed since the first failure, and (for a
    //    printer that answered without status) fewer than 2 retries were made.
    int32_t GetPrinterStatus(ComRequest* request, PrinterStatus* out, int32_t reopen, int32_t force,
                             int32_t retry) override;
    int32_t SetPrinterStatus(const PrinterStatus& status) override;

private:
    int32_t ReadStatusNoLock(ComRequest* request, int32_t reopen);
    // Sleeps ms milliseconds, or less when a stop event of the request is signalled (then true).
    bool PauseNoLock(ComRequest* request, double ms);
    void CopyOutNoLock(PrinterStatus* out) const;
    // One line: "[level] [StatusReaderManager] " + action (with its arguments) + printer + "{method}".
    template <typename... Args>
    void Log(const char16_t* level, const char16_t* action, const char16_t* method, const Args&... args) const;

    ILogger* logger_;
    std::atomic<int32_t> initialized_{0}; // set once by Initialize, read unlocked by SetPrinterStatus
    IAppParamManager* parameters_;
    PrinterInstance* printer_ = nullptr;
    PrinterStatus lastStatus_;
    PrinterStatus currentStatus_;
    std::unique_ptr<IBidiCom> link_;
    criticalsection::CriticalSection lock_;
};

} // namespace quillon
