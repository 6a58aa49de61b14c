/*
 * Hands printer events over from the calling thread to a worker: a start request only builds a
 * supervisor, stores it and sets wake_, and the worker then starts it with the printer and session
 * pointers kept by Initialize. Initialize has to succeed first, because it checks that wake_
 * exists and launches the worker. The table, and each set and reset of wake_, are handled under
 * tableLock_, so no request is lost between the two threads. Teardown ends the worker first and
 * the supervisors after it.
 */
#include "PrinterEvent/PrinterEventManager.h"

#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"
#include "PrinterEvent/PrinterEventSupervisors.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <new>

namespace quillon {

std::unique_ptr<IPrinterEventManager> FactoryPrinterEventManager::Build(ILogger* logger) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinterEventManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryPrinterEventManager::Build");
    }
    try {
        return std::make_unique<PrinterEventManager>(logger);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PrinterEventManager::PrinterEventManager(ILogger* logger)
    : GenericThreadManager(logger), wake_(platform::Event::CreateUnnamed(true, false)) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterEventManager] [Creating] {%s}", kLevelInfo,
                    u"quillon::PrinterEventManager::PrinterEventManager");
    }
}

PrinterEventManager::~PrinterEventManager() {
    static const char16_t* kMethod = u"quillon::PrinterEventManager::~PrinterEventManager";
    ILogger* logger = GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterEventManager] [Destructing] {%s}", kLevelInfo, kMethod);
    }
    // The worker has to end before the table is cleared, or it could start a supervisor in the
    // middle of the teardown.
    TerminateThread(GenericPrinterEventSupervisor::kStopTimeoutMs);
    if (GetThreadState() != kStateIdle) {
        JoinThread();
    }
    if (!wake_ && logger != nullptr) {
        logger->Log(u"[%s] [PrinterEventManager] [Destructing] [invalid handle] {%s}", kLevelError, kMethod);
    }
    criticalsection::AutoCriticalSection guard(&tableLock_);
    // Supervisors are destroyed one after another, so four that each use their full 15 s add up to
    // 60 s here.
    table_.clear();
}

int32_t PrinterEventManager::Initialize(PrinterInstance* printer, IBidiCom* sessions) {
    static const char16_t* kMethod = u"quillon::PrinterEventManager::Initialize";
    ILogger* logger = GetLogger();
    if (!wake_ || initialized_ != 0) {
        return 0;
    }
    // Set before StartThread because the new thread passes both pointers on to the supervisors. A
    // failed start clears them and leaves initialized_ at 0, so the call can be repeated.
    printer_ = printer;
    sessions_ = sessions;
    if (StartThread(-1) == 0) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [PrinterEventManager] [Initializing] [fail] {%s}", kLevelError, kMethod);
        }
        printer_ = nullptr;
        sessions_ = nullptr;
        return 0;
    }
    initialized_ = 1;
    if (logger != nullptr) {
        logger->Log(u"[%s] [PrinterEventManager] [Initializing] [pass] {%s}", kLevelInfo, kMethod);
    }
    return 1;
}

void PrinterEventManager::StartEventSupervisor(int32_t eventNumber) {
    criticalsection::AutoCriticalSection guard(&tableLock_);
    auto found = table_.find(eventNumber);
    if (found != table_.end()) {
        if (found->second->IsFinished() == 0) {
            return; // still running (or not yet started): one supervisor an event at a time
        }
        table_.erase(found); // joins its ended thread
    }
    std::unique_ptr<IPrinterEventSupervisor> supervisor =
        FactoryPrinterEventSupervisor::Build(GetLogger(), eventNumber);
    if (!supervisor) {
        return;
    }
    table_[eventNumber] = std::move(supervisor);
    wake_->Set();
}

int32_t PrinterEventManager::AreSupervisorsFinished() {
    criticalsection::AutoCriticalSection guard(&tableLock_);
    // An entry that is stored but not yet started also counts as unfinished; a finished one still
    // waiting for removal does not.
    for (auto& entry : table_) {
        if (entry.second->IsFinished() == 0) {
            return 0;
        }
    }
    return 1;
}

void PrinterEventManager::ThreadProcessing() {
    const std::vector<platform::Waitable*> waits{GetStopEvent(), wake_.get()};
    for (;;) {
        const uint32_t woken = platform::WaitForAny(waits, platform::kInfinite);
        // wake_ is second in the list, so its index is 1.
        if (woken != platform::kWaitObject0 + 1) {
            return; // the stop event, or a failed wait
        }
        criticalsection::AutoCriticalSection guard(&tableLock_);
        for (auto it = table_.begin(); it != table_.end();) {
            if (it->second->IsFinished() != 0) {
                it = table_.erase(it);
                continue;
            }
            // A wake-up for event 3 also passes over event 2 that is already running, which must
            // not be started twice.
            if (it->second->IsStarted() == 0) {
                it->second->Start(printer_, sessions_);
            }
            ++it;
        }
        // Reset while the lock is still held: a request stored before the sweep has been handled
        // by it, and one that comes later sets wake_ again after this reset.
        wake_->Reset();
    }
}

} // namespace quillon
