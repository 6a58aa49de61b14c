/*
 * Runs a derived class's Run on one worker thread and controls it through a state word and a stop
 * event. StartThread launches Entry, which records the thread's id, applies the priority and calls
 * Run; StopThread only signals, TerminateThread signals and waits for a limited time, and
 * JoinThread waits for as long as it takes. The thread comes from one of two wrappers, chosen by
 * reuseThreads_ at the first start and kept for later ones. The worker does not write the state
 * word, so the word tells what the owner last asked for, not whether Run is still going.
 */
#include "GenericThreadManager.h"

#include "../Include/ILogger.h"
#include "../Include/LogLevel.h"
#include "ReusedThread.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;
using quillonUI1::kLevelWarning;

namespace {

// Writes one line through the logger; nothing when there is none.
template <typename... Args>
void WriteLine(quillonUI1::ILogger* logger, const std::u16string& format, const Args&... args) {
    if (logger != nullptr) {
        logger->Log(format.c_str(), args...);
    }
}

constexpr int kDestructorWaitMs = 15000;

// Gives each object a number of its own for the log, starting at 1; it is not a system handle.
std::atomic<uint32_t> g_nextHandle{1};

// A thread priority is relative to the process; as a nice value it is five steps a priority step, the other
// way round (lower priority, higher nice). Raising above the process needs a right and is then left as it is.
void ApplyPriority(int priority) {
    // getpriority may return -1 as a real nice value, so only errno, cleared beforehand, tells a
    // failure apart.
    errno = 0;
    const int processNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    const int base = errno == 0 ? processNice : 0;
    // With a base of 0, priority -1 gives nice 5 and priority 2 gives -10; with a base of 10,
    // priority -2 gives 20, which is cut to 19.
    const int nice = std::clamp(base - priority * 5, -20, 19);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
}

} // namespace

// The logger is borrowed and must outlive the object, since the destructor still writes through
// it.
GenericThreadManager::GenericThreadManager(quillonUI1::ILogger* logger, bool reuseThreads)
    : reuseThreads_(reuseThreads), handle_(g_nextHandle.fetch_add(1)), logger_(logger),
      stopEvent_(platform::Event::CreateUnnamed(true, false)) {
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Creating] {%s}", kLevelDebug,
              u"GenericThreadManager::GenericThreadManager");
}

GenericThreadManager::~GenericThreadManager() {
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Destructing] [handle: %x id: %u] {%s}", kLevelDebug, handle_,
              threadId_.load(), u"GenericThreadManager::~GenericThreadManager");
    if (!stopEvent_) {
        WriteLine(logger_, u"[%s] [GenericThreadManager] [Destructing] [handle: %x id: %u] [invalid handle] {%s}",
                  kLevelError, handle_, threadId_.load(), u"GenericThreadManager::~GenericThreadManager");
        // Without a stop event StartThread refuses, so there is no thread to collect.
        return;
    }
    // After StopThread the state is 2, so the timed wait is skipped and JoinThread below does all
    // the waiting.
    if (state_.load() == kStateRunning) {
        TerminateThread(kDestructorWaitMs);
    }
    JoinThread();
}

int GenericThreadManager::StartThread(int priority) {
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Starting Thread] {%s}", kLevelDebug,
              u"GenericThreadManager::StartThread");
    if (!stopEvent_ || state_.load() != kStateNotStarted) {
        return 0;
    }
    if (HasThread() && !ThreadTryJoin(0)) {
        return 0; // a thread that outlived an earlier TerminateThread is still ours
    }
    // Just one of the two wrappers ever exists, which is why the other methods can choose by
    // testing reused_ alone.
    if (reuseThreads_ && !reused_) {
        reused_ = std::make_unique<ReusedThread>("BehaviorPipe");
    } else if (!reuseThreads_ && !thread_) {
        thread_ = std::make_unique<platform::Thread>("BehaviorPipe");
    }
    stopEvent_->Reset(); // no thread of this object is alive: a stop request now belongs to the new thread
    auto entry = [this, priority] { Entry(priority); };
    // A failed start leaves the state at 0, so the caller may try again.
    if (!(reused_ ? reused_->Start(entry) : thread_->Start(entry))) {
        return 0;
    }
    state_.store(kStateRunning);
    // The worker stores its id itself, so this line may still show 0 or the id of the previous
    // thread.
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Starting Thread] [handle: %x id: %u] {%s}", kLevelDebug, handle_,
              threadId_.load(), u"GenericThreadManager::StartThread");
    return 1;
}

void GenericThreadManager::StopThread() {
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Stop Thread] [handle: %x id: %u] {%s}", kLevelDebug, handle_,
              threadId_.load(), u"GenericThreadManager::StopThread");
    if (state_.load() == kStateRunning) {
        // Only a running thread moves to 2; in any other state the event is left alone.
        state_.store(kStateStopRequested);
        stopEvent_->Set();
    }
}

void GenericThreadManager::TerminateThread(int milliseconds) {
    WriteLine(logger_, u"[%s] [GenericThreadManager] [Terminate Thread] [handle: %x id: %u] {%s}", kLevelDebug, handle_,
              threadId_.load(), u"GenericThreadManager::TerminateThread");
    if (state_.load() != kStateRunning) {
        return;
    }
    // The event exists here, because state 1 is reached only through StartThread, which checks for
    // it.
    stopEvent_->Set();
    // A negative time means no limit, while 0 only looks whether the thread has ended.
    const uint32_t wait = milliseconds < 0 ? platform::kInfinite : static_cast<uint32_t>(milliseconds);
    if (!ThreadTryJoin(wait)) {
        WriteLine(logger_,
                  u"[%s] [GenericThreadManager] [Terminate Thread] [handle: %x id: %u] [thread timeout elapsed] {%s}",
                  kLevelWarning, handle_, threadId_.load(), u"GenericThreadManager::TerminateThread");
    }
    // Set even after a timeout; from then on the wrapper, not the state, shows that a thread may
    // be alive.
    state_.store(kStateNotStarted);
}

// Goes by the wrapper and not by the state, so it also waits for a thread that TerminateThread
// gave up on. The event is signalled first, as the wait has no limit, and stays signalled until
// the next StartThread.
void GenericThreadManager::JoinThread() {
    if (!HasThread()) {
        return;
    }
    if (stopEvent_) {
        stopEvent_->Set();
    }
    if (reused_) {
        reused_->Join();
    } else {
        thread_->Join();
    }
    state_.store(kStateNotStarted);
}

// Call only when HasThread is true; with neither wrapper made, thread_ is null.
bool GenericThreadManager::ThreadTryJoin(uint32_t timeoutMs) {
    return reused_ ? reused_->TryJoin(timeoutMs) : thread_->TryJoin(timeoutMs);
}

platform::Waitable* GenericThreadManager::GetStopEvent() const {
    return stopEvent_.get();
}

void GenericThreadManager::Entry(int priority) {
    threadId_.store(static_cast<uint32_t>(::syscall(SYS_gettid)));
    ApplyPriority(priority);
    // Nothing may leave Entry: the log lines here are the only trace of a failed Run, and the
    // thread then ends as after a normal return.
    try {
        Run();
    } catch (const std::exception& e) {
        WriteLine(logger_, u"[%s] [GenericThreadManager] [Run] [exception: %S] {%s}", kLevelError, e.what(),
                  u"GenericThreadManager::Entry");
    } catch (...) {
        WriteLine(logger_, u"[%s] [GenericThreadManager] [Run] [exception] {%s}", kLevelError,
                  u"GenericThreadManager::Entry");
    }
}
