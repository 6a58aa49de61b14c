#pragma once
// The state of the one virtual printer, shared by every link and the control channel. Claims, sessions and
// status belong to the printer, not to a connection, so every link sees what another link changed.
//
// Thread safety: every access goes through WithLock, which runs the given function under the state's lock;
// the function must not block (no socket I/O, no waiting) and must not call WithLock again.
#include "EventFd.h"
#include "PrinterModel.h"

#include <mutex>
#include <utility>

namespace kyvemu {

class PrinterState {
public:
    PrinterState() = default;
    explicit PrinterState(PrinterModel initial) : model_(std::move(initial)) {}
    PrinterState(const PrinterState&) = delete;
    PrinterState& operator=(const PrinterState&) = delete;

    // Runs f(PrinterModel&) under the lock and returns its result.
    template <typename F> auto WithLock(F&& f) -> decltype(f(std::declval<PrinterModel&>())) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(model_);
    }

    // Signalled when a command's restart became due (its answer sent): the server's restart loop sleeps on it.
    EventFd& RestartDue() { return restartDue_; }

private:
    std::mutex mutex_;
    PrinterModel model_;
    EventFd restartDue_;
};

} // namespace kyvemu
