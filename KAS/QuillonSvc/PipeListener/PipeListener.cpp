#include "PipeListener/PipeListener.h"

#include "Logger/LogLevel.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/ListenerWorkers.h"
#include "PipeListener/PipeNames.h"
#include "Thread/ThreadPriority.h"
#include "Utility/TextUtility.h"
#include "platform/WinError.h"
#include "platform/Event.h"
#include "platform/PipeServer.h"
#include "platform/Waitable.h"
#include "centrepipes/LittleEndian.h"

#include <chrono>
#include <mutex>
#include <new>

namespace quillon {

namespace {
constexpr const char16_t* kManage = u"quillon::PipeListener::ManageCommunication";
}

std::unique_ptr<IPipeListener> FactoryPipeListener::Build(ILogger* logger, IPipeListenerEvent* owner,
                                                          const std::u16string& pipeName) {
    try {
        return std::unique_ptr<IPipeListener>(new (std::nothrow) PipeListener(logger, owner, pipeName));
    } catch (const std::bad_alloc&) {
        return nullptr; // the name's copy or a list of the constructor
    }
}

PipeListener::PipeListener(ILogger* logger, IPipeListenerEvent* owner, const std::u16string& pipeName)
    : GenericThreadManager(logger), stop_(platform::Event::CreateUnnamed(true, false)), handOff_(stop_.get()),
      pipeName_(BoundedPipeName(pipeName)), owner_(owner) {
    if (handOff_.Valid()) {
        stopOnly_ = {stop_.get()};
    }
    // Last: a constructor that failed before (memory) leaves no listener counted.
    ListenerWorkers::Instance().Attach();
}

PipeListener::~PipeListener() {
    terminating_ = 1;
    if (stop_) {
        stop_->Set();
    }
    if (!EndUnlaunched() && !WaitForRun(kTerminateTimeoutMs)) {
        if (GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [GenericThreadManager] [Destructing] [waiting for the thread to end] {%s}",
                             kLevelWarning, u"quillon::PipeListener::~PipeListener");
        }
        // Whatever the run still uses of this listener must outlive it.
        WaitForRun(-1);
    }
    if (!handOff_.Valid() && GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [PipeListener] [Destructing] [invalid handle] {%s}", kLevelError,
                         u"quillon::PipeListener::~PipeListener");
    }
    ListenerWorkers::Instance().Detach();
}

int PipeListener::Start() {
    if (listenerState_.load() != kStateIdle || !handOff_.Valid()) {
        return 0;
    }
    // Everything the run needs is had here, where a failure can still be returned. Once the pipe's notice is
    // given the run is launched by the pipe's acceptor, which could not report a failure: the listener would
    // keep its worker and its client for ever, and its destructor would wait for a run that never comes.
    std::function<void()> work;
    try {
        if (!run_) {
            run_ = std::make_shared<Run>();
        }
        std::shared_ptr<Run> run = run_;
        work = [this, run] {
            {
                std::lock_guard<std::mutex> guard(run->lock);
                run->thread = std::this_thread::get_id();
            }
            ThreadProcessing();
            // The listener may be gone as soon as the run is marked ended: only the shared run is touched after.
            std::lock_guard<std::mutex> guard(run->lock);
            run->running = false;
            run->thread = std::thread::id();
            run->ended.notify_all();
        };
    } catch (const std::bad_alloc&) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(run_->lock);
        if (run_->running) {
            return 0; // an earlier run has not ended yet
        }
        run_->running = true;
    }
    reservation_ = ListenerWorkers::Instance().Reserve();
    if (reservation_ == nullptr) {
        std::lock_guard<std::mutex> guard(run_->lock);
        run_->running = false;
        return 0;
    }
    runWork_ = std::move(work);
    // The instance is made here, before the client comes: one that arrives between the end of the previous
    // connection and the start of this run finds the pipe listening instead of absent. When it cannot be
    // made, the run logs it and reports the end of a connection that never came.
    CreatePipe();
    // Launchable, then running, before the pipe may tell of a client: its callbacks, or another thread, may
    // already call Stop.
    launched_ = false;
    listenerState_ = kStateRunning;
    if (!pipe_ || !pipe_->ConnectNotify([this] { Launch(); })) {
        Launch();
    }
    return 1;
}

void PipeListener::Launch() {
    if (launched_.exchange(true)) {
        return;
    }
    ListenerWorkers::Reservation* reserved = reservation_;
    reservation_ = nullptr;
    // Moved, not copied: nothing here allocates.
    ListenerWorkers::Instance().Hand(reserved, THREAD_PRIORITY_BELOW_NORMAL, std::move(runWork_));
}

bool PipeListener::EndUnlaunched() {
    if (launched_.exchange(true)) {
        return false;
    }
    // Close withdraws the pipe's notice, and waits for one being called (it finds the run launched here).
    if (pipe_) {
        pipe_->Close();
        pipe_.reset();
    }
    handOff_.End();
    ListenerWorkers::Instance().Release(reservation_);
    reservation_ = nullptr;
    runWork_ = nullptr;
    std::lock_guard<std::mutex> guard(run_->lock);
    run_->running = false;
    run_->ended.notify_all();
    return true;
}

void PipeListener::Stop() {
    int expected = kStateRunning;
    if (listenerState_.compare_exchange_strong(expected, kStateStopRequested)) {
        stop_->Set();
        // A listener still waiting for its client ends on its worker, as a connection does, and reports it.
        Launch();
    }
}

void PipeListener::Terminate() {
    if (listenerState_.load() != kStateIdle) {
        terminating_ = 1;
        stop_->Set();
        if (!EndUnlaunched() && !WaitForRun(kTerminateTimeoutMs) && GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [GenericThreadManager] [Terminate Thread] [thread timeout elapsed] {%s}",
                             kLevelWarning, u"quillon::PipeListener::Terminate");
        }
        listenerState_ = kStateIdle;
    }
}

bool PipeListener::WaitForRun(int timeoutMs) {
    if (!run_) {
        return true;
    }
    std::unique_lock<std::mutex> guard(run_->lock);
    if (!run_->running) {
        return true;
    }
    if (run_->thread == std::this_thread::get_id()) {
        return false;
    }
    auto ended = [this] { return !run_->running; };
    if (timeoutMs < 0) {
        run_->ended.wait(guard, ended);
        return true;
    }
    return run_->ended.wait_for(guard, std::chrono::milliseconds(timeoutMs), ended);
}

int PipeListener::Write(const void* data, int size, int* written) {
    return Request(true, const_cast<void*>(data), size, written);
}

int PipeListener::Read(void* buffer, int size, int* read) {
    return Request(false, buffer, size, read);
}

int PipeListener::Request(bool write, void* buffer, int size, int* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (buffer == nullptr || size <= 0 || listenerState_.load() != kStateRunning) {
        return 0;
    }
    if (pipeThread_.load() == std::this_thread::get_id()) {
        return RequestOnOwnThread(write, buffer, size, count);
    }
    if (!handOff_.Request(write, buffer, static_cast<size_t>(size))) {
        Stop();
        return 0;
    }
    if (count != nullptr) {
        *count = size;
    }
    return 1;
}

int PipeListener::RequestOnOwnThread(bool write, void* buffer, int size, int* count) {
    if (!pipe_ || !Transfer(write, buffer, static_cast<size_t>(size))) {
        Stop();
        return 0;
    }
    if (count != nullptr) {
        *count = size;
    }
    return 1;
}

bool PipeListener::Transfer(bool write, void* buffer, size_t size) {
    size_t moved = 0;
    bool ok;
    if (write) {
        ok = pipe_->Write(buffer, size, &moved, kOperationTimeoutMs, stopOnly_);
    } else {
        // A longer message fails with "more data", a shorter one by its count.
        ok = pipe_->Read(buffer, size, &moved, kOperationTimeoutMs, stopOnly_);
    }
    return ok && moved == size;
}

void PipeListener::ThreadProcessing() {
    ManageCommunication();
    handOff_.End();
    if (owner_ != nullptr && terminating_.load() == 0) {
        owner_->OnClientDisconnected(this);
    }
}

void PipeListener::CreatePipe() {
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Message;
    options.readMode = platform::PipeReadMode::Message;
    // Local users may connect (the service's peers run under other accounts); the socket is never remote.
    options.access = platform::PipeAccess::LocalUsers;
    uint32_t error = 0;
    try {
        pipe_ = platform::PipeServer::Create(utility::ToNarrowString(pipeName_), options, &error);
    } catch (const std::bad_alloc&) {
        pipe_.reset(); // the name could not be converted: reported by the run as a pipe not made
    }
}

void PipeListener::ManageCommunication() {
    if (!pipe_) {
        if (GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [PipeListener] [fail create pipe error 1] {%s}", kLevelInfo, kManage);
        }
        return;
    }
    for (;;) {
        if (pipe_->Connect(platform::kInfinite, stopOnly_)) {
            break;
        }
        const uint32_t code = platform::GetLastError();
        if (code == platform::kErrorPipeConnected) {
            break;
        }
        if (code == platform::kErrorNoData && !stop_->IsSignalled()) {
            // A client came and went before the connect was answered: listen again on this instance.
            pipe_->Disconnect();
            continue;
        }
        if (!stop_->IsSignalled() && GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [PipeListener] [fail connect pipe] [%d] {%s}", kLevelInfo,
                             static_cast<int32_t>(code), kManage);
        }
        pipe_->Close();
        pipe_.reset();
        return;
    }
    clientPid_ = pipe_->PeerPid() == platform::kPipeNoPeer ? 0 : pipe_->PeerPid();
    clientUid_ = pipe_->PeerUid() == platform::kPipeNoPeer ? kNoClientUser : pipe_->PeerUid();
    if (owner_ != nullptr) {
        owner_->OnClientConnected(this);
    }
    uint8_t first[4] = {0, 0, 0, 0};
    size_t got = 0;
    const bool firstRead = pipe_->Read(first, sizeof first, &got, kOperationTimeoutMs, stopOnly_);
    if (!firstRead && GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [PipeListener] [no client type] [%d] {%s}", kLevelDebug,
                         static_cast<int32_t>(platform::GetLastError()), kManage);
    }
    if (firstRead && got == sizeof first) {
        clientType_ = centrepipes::ReadLeInt32(first, 0);
        if (owner_ != nullptr) {
            // The owner may serve the connection's protocol right here, on this thread.
            pipeThread_ = std::this_thread::get_id();
            owner_->OnClientTypeReceived(this);
            pipeThread_ = std::thread::id();
        }
        handOff_.Serve([this](bool write, void* buffer, size_t size) { return Transfer(write, buffer, size); });
    }
    pipe_->Flush(1000);
    // Closed, not only disconnected: an instance serves one client, the next one is the owner's next listener.
    pipe_->Close();
    pipe_.reset();
}

} // namespace quillon
