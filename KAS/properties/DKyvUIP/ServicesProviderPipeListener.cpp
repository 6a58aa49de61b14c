#include "ServicesProviderPipeListener.h"

#include "../Include/ILogger.h"
#include "IServicesProviderListenerEvent.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "platform/Event.h"
#include "platform/PipeServer.h"
#include "platform/Text.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <new>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;

namespace {
// How long the closing instance waits for the client to read what was written last.
constexpr uint32_t kFlushTimeoutMs = 1000;
} // namespace

std::unique_ptr<IServicesProviderListener> FactoryServicesProviderListener::Build(ITransversalServicesProvider* host,
                                                                                  IServicesProviderListenerEvent* sink,
                                                                                  const std::u16string& pipeName) {
    return std::unique_ptr<IServicesProviderListener>(new (std::nothrow)
                                                          ServicesProviderPipeListener(host, sink, pipeName));
}

ServicesProviderPipeListener::ServicesProviderPipeListener(ITransversalServicesProvider* host,
                                                           IServicesProviderListenerEvent* sink,
                                                           const std::u16string& pipeName)
    : GenericThreadManager(host != nullptr ? host->GetLogger() : nullptr, true), host_(host),
      logger_(host != nullptr ? host->GetLogger() : nullptr), ended_(platform::Event::CreateUnnamed(true, false)),
      pipeName_(pipeName.substr(0, kMaxPipeNameLength)), sink_(sink) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ServicesProviderPipeListener] [Creating] {%s}", kLevelDebug,
                     u"ServicesProviderPipeListener::ServicesProviderPipeListener");
    }
}

ServicesProviderPipeListener::~ServicesProviderPipeListener() {
    const char16_t* method = u"ServicesProviderPipeListener::~ServicesProviderPipeListener";
    LogLine(kLevelDebug, u"[%s] [ServicesProviderPipeListener] [Destructing] [handle: %x id: %u] {%s}", method);
    terminated_ = true;
    if (state_.load() != kStateNotStarted) {
        TerminateThread(kTerminateTimeoutMs);
    }
    // The thread reads the members until it ends: wait for it, however long the pipe takes to let go.
    JoinThread();
    if (!ended_) {
        LogLine(kLevelError,
                u"[%s] [ServicesProviderPipeListener] [Destructing] [handle: %x id: %u] [invalid handle] {%s}", method);
    }
}

void ServicesProviderPipeListener::LogLine(const char16_t* level, const char16_t* format,
                                           const char16_t* method) const {
    if (logger_ != nullptr) {
        logger_->Log(format, level, GetThreadHandle(), GetThreadId(), method);
    }
}

bool ServicesProviderPipeListener::StartListener() {
    const char16_t* method = u"ServicesProviderPipeListener::StartListener";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ServicesProviderPipeListener] [StartListener] {%s}", kLevelDebug, method);
    }
    int expected = kStateNotStarted;
    if (!ended_ || !state_.compare_exchange_strong(expected, kStateStarted)) {
        return false;
    }
    // The instance is made before the thread runs, so that the pipe never goes absent between the instance
    // that took a client and this one.
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Message;
    options.readMode = platform::PipeReadMode::Message;
    options.access = platform::PipeAccess::SameUser; // every client of this pipe runs in the host's process
    uint32_t error = 0;
    pipe_ = platform::PipeServer::Create(platform::Utf16ToUtf8(pipeName_), options, &error);
    if (!pipe_) {
        // A name the platform refuses (or a pipe another process serves): no instance will ever wait.
        LogLine(kLevelError,
                u"[%s] [ServicesProviderPipeListener] [ManageCommunication] [fail 1] [handle: %x id: %u] {%s}",
                u"ServicesProviderPipeListener::ManageCommunication");
    }
    if (!pipe_ || StartThread(-1) == 0) {
        pipe_.reset();
        state_ = kStateNotStarted;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ServicesProviderPipeListener] [StartListener] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    LogLine(kLevelDebug, u"[%s] [ServicesProviderPipeListener] [StartListener] [pass] [handle: %x id: %u] {%s}",
            method);
    return true;
}

void ServicesProviderPipeListener::StopListener() {
    int expected = kStateStarted;
    if (state_.compare_exchange_strong(expected, kStateStopRequested)) {
        LogLine(kLevelDebug, u"[%s] [ServicesProviderPipeListener] [StopListener] [handle: %x id: %u] {%s}",
                u"ServicesProviderPipeListener::StopListener");
        StopThread();
    }
}

void ServicesProviderPipeListener::TerminateListener() {
    if (state_.load() != kStateStarted) {
        return;
    }
    LogLine(kLevelDebug, u"[%s] [ServicesProviderPipeListener] [TerminateListener] [handle: %x id: %u] {%s}",
            u"ServicesProviderPipeListener::TerminateListener");
    terminated_ = true;
    TerminateThread(kTerminateTimeoutMs);
    state_ = kStateNotStarted;
}

bool ServicesProviderPipeListener::Write(const void* data, size_t size, size_t* written) {
    return Request(true, const_cast<void*>(data), size, written);
}

bool ServicesProviderPipeListener::Read(void* buffer, size_t size, size_t* read) {
    return Request(false, buffer, size, read);
}

bool ServicesProviderPipeListener::Request(bool write, void* buffer, size_t size, size_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (buffer == nullptr || size == 0 || state_.load() != kStateStarted) {
        return false;
    }
    // The transfer runs on the caller's thread, bounded as the listener's own and ended at once by its stop
    // event: a hand-off to the listener's thread would cost two thread wake-ups a message. One caller at a
    // time (the supervisor's answer and the provider's pushes share the instance). A request before the
    // client's type code was read, or after the thread stopped serving, fails without touching the pipe.
    bool result = false;
    {
        std::lock_guard<std::mutex> caller(callerLock_);
        if (serving_.load() && !ended_->IsSignalled()) {
            result = Transfer(write, buffer, size);
        }
    }
    if (result && count != nullptr) {
        *count = size;
    }
    if (!result) {
        StopListener();
    }
    return result;
}

bool ServicesProviderPipeListener::Transfer(bool write, void* buffer, size_t size) {
    size_t moved = 0;
    bool ok;
    if (write) {
        ok = pipe_->Write(buffer, size, &moved, kTransferTimeoutMs, {GetStopEvent()});
    } else {
        // A longer message fails with "more data", a shorter one by its count.
        ok = pipe_->Read(buffer, size, &moved, kTransferTimeoutMs, {GetStopEvent()});
    }
    return ok && moved == size;
}

void ServicesProviderPipeListener::Run() {
    ManageCommunication();
    ended_->Set();
    if (sink_ != nullptr && !terminated_.load()) {
        sink_->OnDisconnecting(this);
    }
}

void ServicesProviderPipeListener::ManageCommunication() {
    const char16_t* method = u"ServicesProviderPipeListener::ManageCommunication";
    LogLine(kLevelDebug, u"[%s] [ServicesProviderPipeListener] [ManageCommunication] [handle: %x id: %u] {%s}", method);
    if (!pipe_) {
        LogLine(kLevelError,
                u"[%s] [ServicesProviderPipeListener] [ManageCommunication] [fail 1] [handle: %x id: %u] {%s}", method);
        return;
    }
    bool connected = false;
    while (!connected) {
        if (pipe_->Connect(platform::kInfinite, {GetStopEvent()})) {
            connected = true;
        } else if (platform::GetLastError() == platform::kErrorPipeConnected) {
            connected = true;
        } else if (platform::GetLastError() == platform::kErrorNoData && GetState() == kStateRunning) {
            pipe_->Disconnect(); // a client came and went before it was taken: the next Connect listens again
        } else {
            break;
        }
    }
    if (connected) {
        if (sink_ != nullptr) {
            sink_->OnConnecting(this);
        }
        uint8_t code[4] = {0, 0, 0, 0};
        if (Transfer(false, code, sizeof code)) {
            clientType_ =
                static_cast<int32_t>(static_cast<uint32_t>(code[0]) | static_cast<uint32_t>(code[1]) << 8 |
                                     static_cast<uint32_t>(code[2]) << 16 | static_cast<uint32_t>(code[3]) << 24);
            // From here the supervisor and the provider's pushes move the messages themselves (Request); the
            // thread keeps the instance until a stop, then closes it.
            serving_ = true;
            if (sink_ != nullptr) {
                sink_->OnGettingClientType(this);
            }
            platform::WaitForAny({GetStopEvent()}, platform::kInfinite);
        }
        std::lock_guard<std::mutex> caller(callerLock_); // a transfer under way ends at once on the stop event
        serving_ = false;
        pipe_->Flush(kFlushTimeoutMs, {GetStopEvent()});
    }
    // Close, not Disconnect: the instance goes with its session and serves no other client.
    pipe_->Close();
}
