/*
 * Keeps the set of supervised printers equal to what the spooler lists. A thread runs a pass,
 * waits for the interval or the stop event, and repeats; each pass gets the qualifying printers,
 * sorts the names against printers_, then updates, destroys and creates. One lock covers a whole
 * pass, so SupervisedPrinters and a direct RunPass wait until a running one ends. The destructor
 * must stop the thread before it takes that lock.
 */
#include "PrinterConnection/PrinterConnectionManager.h"

#include "Logger/LogLevel.h"
#include "PrinterConnection/FactoryPrinter.h"
#include "PrinterConnection/SupervisablePrinters.h"
#include "Utility/TimingOverride.h"
#include "platform/Spooler.h"
#include "platform/Thread.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <chrono>
#include <condition_variable>
#include <vector>

namespace quillon {

PrinterConnectionManager::PrinterConnectionManager(ILogger* logger, IAppParamManager* params, PrinterBuilder builder)
    : GenericThreadManager(logger), passIntervalMs_(MillisecondsOr(kPassIntervalVariable, kPassIntervalMs)),
      params_(params), builder_(builder ? std::move(builder) : PrinterBuilder(&FactoryPrinter::Build)) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterConnectionManager] [Creating] {%s}", kLevelInfo,
                    u"quillon::PrinterConnectionManager::PrinterConnectionManager");
    }
}

PrinterConnectionManager::~PrinterConnectionManager() {
    constexpr const char16_t* kDestructor = u"quillon::PrinterConnectionManager::~PrinterConnectionManager";
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [PrinterConnectionManager] [Destructing] {%s}", kLevelInfo, kDestructor);
    }
    // Done before taking lock_, since a running pass needs that lock to finish. It also belongs in
    // this destructor: the thread runs this class's ThreadProcessing and uses members that are
    // gone once the base destructor runs.
    TerminateThread(kTerminateTimeoutMs);
    std::lock_guard<std::mutex> guard(lock_);
    if (printers_.empty()) {
        return;
    }
    // Printers are destroyed in parallel so that their bounded waits run at the same time.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    size_t done = 0;
    std::vector<std::unique_ptr<platform::Thread>> threads;
    // Filled completely before the first thread starts. The threads hold references to its
    // elements, which a later growth of the vector would invalidate.
    std::vector<std::unique_ptr<IPrinter>> printers;
    for (auto& entry : printers_) {
        printers.push_back(std::move(entry.second));
    }
    printers_.clear();
    for (auto& printer : printers) {
        bool started = false;
        try {
            threads.push_back(std::make_unique<platform::Thread>("PrinterTeardown"));
            // The lambda refers to locals of this destructor, which stay alive because every
            // thread is joined before it returns.
            started = threads.back()->Start([&printer, &doneLock, &doneSignal, &done]() {
                printer.reset();
                std::lock_guard<std::mutex> doneGuard(doneLock);
                ++done;
                doneSignal.notify_all();
            });
        } catch (const std::exception&) {
        }
        // Without a thread of its own the printer is destroyed here.
        if (!started) {
            printer.reset();
            std::lock_guard<std::mutex> doneGuard(doneLock);
            ++done;
        }
    }
    {
        std::unique_lock<std::mutex> doneGuard(doneLock);
        // Counts printers destroyed by threads and those destroyed inline. The 15000 ms limit
        // decides only whether the warning is logged; the joins below wait as long as needed.
        if (!doneSignal.wait_for(doneGuard, std::chrono::milliseconds(kTerminateTimeoutMs),
                                 [&]() { return done == printers.size(); }) &&
            GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [PrinterConnectionManager] [Destructing] [thread timeout elapsed] {%s}",
                             kLevelWarning, kDestructor);
        }
    }
    // Every destruction thread is still joined: a printer is never left half destroyed behind the service.
    for (auto& thread : threads) {
        thread->Join();
    }
}

bool PrinterConnectionManager::Initialize() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [PrinterConnectionManager] [Initializing] {%s}", kLevelInfo,
                         u"quillon::PrinterConnectionManager::Initialize");
    }
    // A second call fails before it reaches StartThread. initialized_ is set only once the thread
    // runs, so a failed start can be tried again.
    if (initialized_ != 0 || StartThread(-1) == 0) {
        return false;
    }
    initialized_ = 1;
    return true;
}

void PrinterConnectionManager::ThreadProcessing() {
    while (!IsStopRequested()) {
        // The pass comes before the wait, so printers are picked up at once at start; a stop
        // request cuts the wait short.
        RunPass();
        platform::WaitForOne(GetStopEvent(), passIntervalMs_);
    }
}

std::map<std::u16string, uint32_t> PrinterConnectionManager::SupervisedPrinters() {
    std::lock_guard<std::mutex> guard(lock_);
    std::map<std::u16string, uint32_t> names;
    for (const auto& entry : printers_) {
        names[entry.first] = entry.second->IsSupervisionEnabled();
    }
    return names;
}

bool PrinterConnectionManager::QualifyingPrinters(const std::map<std::u16string, int32_t>& driverTypes) {
    // The stamp is read before the enumeration: a change made in between gives the next pass another stamp.
    uint64_t stamp = 0;
    const bool stamped = platform::spooler::GetPrinterSetStamp(&stamp) == platform::kErrorSuccess;
    if (stamped && reusable_ && stamp == enumeratedStamp_ && driverTypes == enumeratedDrivers_) {
        return true;
    }
    // Cleared before enumerating, so after a failure the next pass enumerates again even if the
    // stamp has not moved.
    reusable_ = false;
    std::map<std::u16string, PrinterInfo> found;
    if (utility::EnumerateSupervisablePrinters(driverTypes, &found) == 0) {
        return false;
    }
    enumeratedPrinters_ = std::move(found);
    // Without a stamp the new list serves this pass but is not reused by the next.
    if (stamped) {
        reusable_ = true;
        enumeratedStamp_ = stamp;
        enumeratedDrivers_ = driverTypes;
    }
    return true;
}

void PrinterConnectionManager::RunPass() {
    std::lock_guard<std::mutex> guard(lock_);
    const AppParam param = params_ != nullptr ? params_->GetAppParam() : AppParam();
    if (!QualifyingPrinters(param.DriverTypes)) {
        return;
    }
    // Both maps are ordered by name: one walk over the two sorts every name into staying, gone and new.
    const std::map<std::u16string, PrinterInfo>& found = enumeratedPrinters_;
    std::vector<std::u16string> gone;
    // Pointers into enumeratedPrinters_, valid for the rest of the pass because nothing changes
    // that map while lock_ is held.
    std::vector<const std::pair<const std::u16string, PrinterInfo>*> fresh;
    auto next = found.begin();
    auto known = printers_.begin();
    // With A and C found and B and C known, A is new, B is gone, and C stays and has its flag
    // compared. Gone names are copied and erased after the walk, so the iterator known stays
    // valid.
    while (next != found.end() || known != printers_.end()) {
        if (known == printers_.end() || (next != found.end() && next->first < known->first)) {
            fresh.push_back(&*next);
            ++next;
        } else if (next == found.end() || known->first < next->first) {
            gone.push_back(known->first);
            ++known;
        } else {
            IPrinter& printer = *known->second;
            if (printer.IsSupervisionEnabled() != next->second.supervisionFlag) {
                printer.SetSupervisionEnabled(next->second.supervisionFlag);
            }
            ++next;
            ++known;
        }
    }
    for (const auto& name : gone) {
        printers_.erase(name);
    }
    for (const auto* entry : fresh) {
        std::unique_ptr<IPrinter> printer = builder_(GetLogger(), params_);
        // A printer that fails to initialise is discarded and not recorded, so it counts as new
        // again in the next pass and is retried, even when the enumeration is reused.
        if (printer && printer->Initialize(entry->first, entry->second)) {
            printers_[entry->first] = std::move(printer);
        }
    }
}

} // namespace quillon
