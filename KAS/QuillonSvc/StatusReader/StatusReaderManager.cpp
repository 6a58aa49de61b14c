/*
 * Gets a printer's raw status over a low-layer link and keeps the latest result as a cache. A
 * request is answered from the cache while that is recent; otherwise the link is read, and a
 * failed reading may be repeated within time limits. Initialize must succeed first, because it
 * builds the link that the readings use. One lock covers the link and the cached status, and it
 * stays held during pauses and retries, so callers take turns. A status read elsewhere can also be
 * put into the cache, which then delays the next reading of the link.
 */
#include "StatusReader/StatusReaderManager.h"

#include "AppParam/IAppParamManager.h"
#include "ComSession/FactoryBidiComManager.h"
#include "BidiCom/IBidiCom.h"
#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"
#include "Utility/RawStatusText.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/Waitable.h"
#include "printerstatus/ReadTime.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quillon {

namespace {

const char16_t* const kGet = u"quillon::StatusReaderManager::GetPrinterStatus";
const char16_t* const kRead = u"quillon::StatusReaderManager::ReadStatus";
const char16_t* const kSet = u"quillon::StatusReaderManager::SetPrinterStatus";

// File-time differences (100 ns units) as milliseconds and seconds.
double ElapsedMs(uint64_t from, uint64_t to) {
    // The difference is taken as signed, so a clock set back between the two times gives a small
    // negative value, not a huge one. For example, 25,000,000 units are 2500 ms, or 2.5 s.
    return (static_cast<double>(static_cast<int64_t>(to - from))) / 10000.0;
}
double ElapsedSeconds(uint64_t from, uint64_t to) {
    return ElapsedMs(from, to) / 1000.0;
}

// Collects the usable stop events. A null request, a null array or null entries give fewer events
// or none, so callers need no checks of their own.
std::vector<platform::Waitable*> StopEvents(const ComRequest* request) {
    std::vector<platform::Waitable*> events;
    if (request != nullptr && request->stopEvents != nullptr) {
        for (int32_t i = 0; i < request->stopEventCount; ++i) {
            if (request->stopEvents[i] != nullptr) {
                events.push_back(request->stopEvents[i]);
            }
        }
    }
    return events;
}

// A stop event of the request is signalled (tested without waiting).
bool IsStopped(const ComRequest* request) {
    for (platform::Waitable* event : StopEvents(request)) {
        if (event->IsSignalled()) {
            return true;
        }
    }
    return false;
}

} // namespace

StatusReaderManager::StatusReaderManager(ILogger* logger, IAppParamManager* parameters)
    : logger_(logger), parameters_(parameters), lastStatus_(logger), currentStatus_(logger) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [StatusReaderManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::StatusReaderManager::StatusReaderManager");
    }
}

StatusReaderManager::~StatusReaderManager() {
    if (logger_ != nullptr) {
        // The printer must still exist at this point, since its name is read for the log line.
        if (printer_ != nullptr) {
            logger_->Log(u"[%s] [StatusReaderManager] [Destructing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         printer_->GetName().c_str(), u"quillon::StatusReaderManager::~StatusReaderManager");
        } else {
            logger_->Log(u"[%s] [StatusReaderManager] [Destructing] {%s}", kLevelInfo,
                         u"quillon::StatusReaderManager::~StatusReaderManager");
        }
    }
    link_.reset();
}

// The arguments must follow the order of the placeholders: level first, then those of the action
// text, then printer name and method. They go to a printf-style call, so strings are passed as
// character pointers.
template <typename... Args>
void StatusReaderManager::Log(const char16_t* level, const char16_t* action, const char16_t* method,
                              const Args&... args) const {
    if (logger_ == nullptr || !logger_->IsEnabled()) {
        return;
    }
    const std::u16string format =
        std::u16string(u"[%s] [StatusReaderManager] ") + action + u" [Printer instance: \"%s\"] {%s}";
    const char16_t* name = printer_ != nullptr ? printer_->GetName().c_str() : u"";
    logger_->Log(format.c_str(), level, args..., name, method);
}

int32_t StatusReaderManager::Initialize(PrinterInstance* printer) {
    criticalsection::AutoCriticalSection guard(&lock_);
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [StatusReaderManager] [Initializing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     printer != nullptr ? printer->GetName().c_str() : u"",
                     u"quillon::StatusReaderManager::Initialize");
    }
    // A second call returns 0 as well, and leaves the existing printer and link in use.
    if (initialized_ != 0 || printer == nullptr) {
        return 0;
    }
    // Set before the link is built so that the failure line below can name the printer. A failure
    // clears it again, which leaves the reader ready for another Initialize.
    printer_ = printer;
    link_ = FactoryBidiComManager::Build(kBidiComLowLayer, printer, logger_);
    if (!link_) {
        Log(kLevelInfo, u"[Initializing] [fail]", u"quillon::StatusReaderManager::Initialize");
        printer_ = nullptr;
        return 0;
    }
    initialized_ = 1;
    Log(kLevelInfo, u"[Initializing] [pass]", u"quillon::StatusReaderManager::Initialize");
    return 1;
}

// The caller holds the lock and has checked that the link exists. The reading goes straight into
// currentStatus_, so even a failed one replaces what was there.
int32_t StatusReaderManager::ReadStatusNoLock(ComRequest* request, int32_t reopen) {
    const int32_t result = link_->ReadStatus(request, &currentStatus_, reopen, 0, 1);
    // The valid flag decides before the link's result does: a non-zero result with an invalid
    // status is logged as malformed and counts as a failure.
    if (currentStatus_.valid == 0) {
        Log(kLevelDebug, result != 0 ? u"[READSTATUS] [invalid] [malformed]" : u"[READSTATUS] [invalid]", kRead);
        return 0;
    }
    // Checked here although Log checks it too, so that the raw status text is not built for
    // nothing.
    if (logger_ != nullptr && logger_->IsEnabled()) {
        const std::u16string raw = utility::FormatRawStatus(currentStatus_.rawStatus);
        Log(kLevelDebug, u"[READSTATUS] [%s] [%d]", kRead, raw.c_str(), currentStatus_.session);
    }
    return result;
}

// Returns true only when a stop event ended the pause; without stop events it sleeps the full
// time. A negative time becomes 0 and fractions are dropped, so 12.7 ms waits 12 ms.
bool StatusReaderManager::PauseNoLock(ComRequest* request, double ms) {
    const uint32_t waitMs = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    const std::vector<platform::Waitable*> events = StopEvents(request);
    if (events.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return false;
    }
    // The stop events end the pause within 5 ms. Only their state is looked at (no wait acquires them), so an
    // auto-reset event is left for the link calls and the caller that test it as well. The last step ends at
    // the pause's end, not after it: the reading that follows is due at that moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The stop events are tested before the time, so a pause of 0 ms still reports a stop.
    for (;;) {
        if (IsStopped(request)) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        std::this_thread::sleep_until(std::min(end, now + std::chrono::milliseconds(5)));
    }
}

// Copies field by field rather than assigning the whole object, which would also overwrite the
// logger pointer of the caller's status.
void StatusReaderManager::CopyOutNoLock(PrinterStatus* out) const {
    if (out == nullptr) {
        return;
    }
    out->valid = currentStatus_.valid;
    out->noStatus = currentStatus_.noStatus;
    out->readTime = currentStatus_.readTime;
    out->readTimeSeconds = currentStatus_.readTimeSeconds;
    out->session = currentStatus_.session;
    out->rawStatus = currentStatus_.rawStatus;
}

// A non-zero return means that this call made a successful new reading. 0 covers both a failure
// and an answer from the cache, so the caller has to look at the valid field of out.
int32_t StatusReaderManager::GetPrinterStatus(ComRequest* request, PrinterStatus* out, int32_t reopen, int32_t force,
                                              int32_t retry) {
    criticalsection::AutoCriticalSection guard(&lock_);
    if (initialized_ == 0 || !link_) {
        CopyOutNoLock(out);
        return 0;
    }
    const AppTuning parameters = parameters_ != nullptr ? parameters_->GetTuning() : AppTuning();
    const double pauseMs = static_cast<double>(static_cast<uint32_t>(parameters.SRMMTVP));

    uint64_t now = printerstatus::CurrentFileTime();
    // A read time of 0 means nothing was read yet, so a reading is due at once. With a pause of
    // 500 ms, an age of 700 reads immediately; an age of 200 returns the cache, or when forced
    // waits 300 ms and then reads.
    const double age = lastStatus_.readTime == 0 ? 0.0 : ElapsedMs(lastStatus_.readTime, now);
    const bool due = lastStatus_.readTime == 0 || pauseMs < age;
    if (due) {
        Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [time:%.03f]", kGet, age);
    } else if (force == 0) {
        Log(kLevelDebug, u"[GetPrinterStatus] [keep old status] [time:%.03f]", kGet, age);
        CopyOutNoLock(out);
        return 0;
    } else {
        const double wait = pauseMs - ElapsedMs(currentStatus_.readTime, now);
        if (wait > 0) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [forced] [wait:%.03f]", kGet, wait);
            if (PauseNoLock(request, wait)) {
                // Stopped while spacing the readings: nothing is read, the caller gets the cache.
                CopyOutNoLock(out);
                return 0;
            }
        } else {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [forced] [nowait:%.03f]", kGet, wait);
        }
    }

    int32_t result = ReadStatusNoLock(request, reopen);
    if (result != 0) {
        Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [pass]", kGet);
    } else {
        Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [fail]", kGet);
        const uint64_t t0 = printerstatus::CurrentFileTime();
        double fr1 = 0;
        double fr2 = 0;
        // lastStatus_ still holds the result from before this call, so the time limits follow the
        // printer's earlier condition, not the reading that just failed.
        if (lastStatus_.noStatus != 0) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [nostatus timing]", kGet);
            fr1 = static_cast<uint32_t>(parameters.SRMMTVFR1NS);
            fr2 = static_cast<uint32_t>(parameters.SRMMTVFR2NS);
        } else {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [normal timing]", kGet);
            fr1 = static_cast<uint32_t>(parameters.SRMMTVFR1);
            fr2 = static_cast<uint32_t>(parameters.SRMMTVFR2);
        }
        int32_t n = 0;
        bool stopped = IsStopped(request);
        bool shortAttempt = true;
        bool inWindow = true;
        for (;;) {
            now = printerstatus::CurrentFileTime();
            // Once seen, a stop is remembered, so an event that is reset in the meantime still
            // ends the retries.
            stopped = stopped || IsStopped(request);
            shortAttempt = ElapsedSeconds(currentStatus_.readTime, now) <= fr1;
            // The first retry is exempt from the window, which counts from the first failure.
            // Later ones need it: with fr2 at 10, a retry may start at 10.0 s but not at 10.1 s.
            inWindow = n == 0 || ElapsedSeconds(t0, now) <= fr2;
            // A printer without status gets two retries at most: n is 0 before the first, 1 before
            // the second, and 2 ends the loop.
            const bool noStatusLimit = currentStatus_.noStatus != 0 && n >= 2;
            if (retry == 0 || stopped || !shortAttempt || !inWindow || noStatusLimit) {
                break;
            }
            ++n;
            Log(kLevelDebug,
                currentStatus_.noStatus != 0 ? u"[GetPrinterStatus] [must read status] [retry%d] [nostatus]"
                                             : u"[GetPrinterStatus] [must read status] [retry%d]",
                kGet, n);
            // The normal spacing between readings applies to retries too.
            if (PauseNoLock(request, pauseMs)) {
                stopped = true;
                break;
            }
            result = ReadStatusNoLock(request, reopen);
            if (result != 0) {
                break;
            }
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail]", kGet, n);
        }
        // The order of these branches sets the number in the log. Missing status is tested first,
        // so fail0 can appear even when a stop or a time limit ended the loop.
        if (result != 0) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [pass]", kGet, n);
        } else if (currentStatus_.noStatus != 0) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail0]", kGet, n);
        } else if (retry == 0) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail1]", kGet, n);
        } else if (stopped) {
            const int32_t count = request != nullptr ? request->stopEventCount : 0;
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail2 {%d} d]", kGet, n, count);
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail2 {%d} e]", kGet, n, count);
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail2 {%d} f]", kGet, n, count);
        } else if (!shortAttempt) {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail3]", kGet, n);
        } else {
            Log(kLevelDebug, u"[GetPrinterStatus] [must read status] [retry%d] [fail4]", kGet, n);
        }
    }
    // A failed result is cached as well. Its noStatus flag selects the time limits the next time a
    // reading fails.
    lastStatus_ = currentStatus_;
    CopyOutNoLock(out);
    return result;
}

// The read time is taken over with the status, so the spacing counts from it: with a pause of 500
// ms, a status read 100 ms ago holds back unforced readings for another 400 ms. The return value
// is 0 in every case and does not tell whether the status was stored.
int32_t StatusReaderManager::SetPrinterStatus(const PrinterStatus& status) {
    if (initialized_ == 0) {
        return 0;
    }
    if (!lock_.TryEnter()) {
        // A reading is in progress. Waiting in line for the lock (rather than trying again every few ms) means
        // a caller that keeps reading cannot starve the hand-over; the session manager that hands over holds
        // only its own lock, which comes first in the lock order.
        Log(kLevelDebug, u"[READSTATUS] [SET] [LOCK]", kSet);
        lock_.Enter();
    }
    // The assignment would bring in the other status's logger pointer, so this object's own is
    // saved and put back.
    ILogger* const owner = currentStatus_.logger;
    currentStatus_ = status;
    currentStatus_.logger = owner;
    lastStatus_ = currentStatus_;
    if (currentStatus_.valid != 0) {
        const std::u16string raw = utility::FormatRawStatus(currentStatus_.rawStatus);
        Log(kLevelDebug, u"[READSTATUS] [SET] [%s] [%d]", kSet, raw.c_str(), currentStatus_.session);
    } else {
        Log(kLevelDebug, u"[READSTATUS] [SET] [invalid]", kSet);
    }
    // The lock is released by hand here, so a return added between taking it and this line would
    // leave it held.
    lock_.Leave();
    return 0;
}

} // namespace quillon
