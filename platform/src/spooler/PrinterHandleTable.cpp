/*
 * Hands out numbers for open printers and maps them back to shared state under one mutex. The lock
 * covers the map only; a caller that got a state from Find() keeps it alive even if another thread
 * removes the handle meanwhile.
 */
#include "PrinterHandleTable.h"

#include "platform/WinError.h"

namespace platform {
namespace spooler {

PrinterHandleTable& PrinterHandleTable::Instance() {
    static PrinterHandleTable table;
    return table;
}

PrinterHandle PrinterHandleTable::Add(std::shared_ptr<PrinterHandleState> state) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Values are never reused within a process, so a stale copy of a closed handle stays invalid.
    next_ += 4;
    // The counter moves before use, so the first handle is 0x5004.
    handles_[next_] = std::move(state);
    return reinterpret_cast<PrinterHandle>(next_);
}

std::shared_ptr<PrinterHandleState> PrinterHandleTable::Find(PrinterHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == handles_.end()) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<PrinterHandleState> PrinterHandleTable::Remove(PrinterHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == handles_.end()) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    // Copied before the erase, so the state is not destroyed while the table is locked.
    std::shared_ptr<PrinterHandleState> state = it->second;
    handles_.erase(it);
    return state;
}

} // namespace spooler
} // namespace platform
