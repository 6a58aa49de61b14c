/*
 * Links one printer to the service's two internal notification pipes. Outgoing, a 12-byte request
 * goes over a fresh connection to the listener pipe and a 4-byte answer comes back; an answer
 * other than -1 also creates the marks of that kind. Incoming, a pipe client kept on the notifier
 * pipe calls OnMessageReceived, which sets these marks, and GetNewClientEventData hands them out.
 * The marks are shared between threads and guarded by marksLock_. Sending needs no earlier
 * Initialize, but without it no new client is noticed.
 */
#include "GloNot/LocNotSupervisor.h"

#include "GloNot/GloNotPipeNames.h"
#include "Logger/LogLevel.h"
#include "Notification/FactoryNewClientEventData.h"
#include "Notification/NotificationRequest.h"
#include "PipeListener/FactoryPipeClient.h"
#include "PipeListener/PipeListener.h"
#include "PipeListener/PipeNames.h"
#include "PipeListener/ServicePipeOpener.h"
#include "Printer/PrinterInstance.h"
#include "Utility/TextUtility.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/FlowNumbers.h"

#include <algorithm>

#include <chrono>
#include <thread>

namespace quillon {

namespace {
constexpr const char16_t* kSend = u"quillon::LocNotSupervisor::SendNotification";
}

std::unique_ptr<ILocNotSupervisor> FactoryLocNotSupervisor::Build(ILogger* logger,
                                                                  const std::u16string& listenerPipeName,
                                                                  const std::u16string& notifierPipeName) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryLocNotSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryLocNotSupervisor::Build");
    }
    try {
        return std::make_unique<LocNotSupervisor>(logger, listenerPipeName, notifierPipeName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

LocNotSupervisor::LocNotSupervisor(ILogger* logger, const std::u16string& listenerPipeName,
                                   const std::u16string& notifierPipeName)
    : logger_(logger), listenerPipeName_(BoundedPipeName(listenerPipeName)),
      notifierPipeName_(BoundedPipeName(notifierPipeName)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Creating] {%s}", kLevelInfo,
                     u"quillon::LocNotSupervisor::LocNotSupervisor");
    }
}

LocNotSupervisor::~LocNotSupervisor() {
    if (logger_ != nullptr) {
        if (printer_ != nullptr) {
            logger_->Log(u"[%s] [LocNotSupervisor] [Destructing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         printerName_, u"quillon::LocNotSupervisor::~LocNotSupervisor");
        } else {
            logger_->Log(u"[%s] [LocNotSupervisor] [Destructing] {%s}", kLevelInfo,
                         u"quillon::LocNotSupervisor::~LocNotSupervisor");
        }
    }
    // The pipe client calls back into this object, so it ends before the marks go, and without
    // marksLock_ held, which OnMessageReceived would have to wait for.
    if (pipeClient_) {
        pipeClient_->Stop();
        pipeClient_.reset();
    }
    std::lock_guard<std::mutex> guard(marksLock_);
    marks_.clear();
}

int LocNotSupervisor::Initialize(PrinterInstance* printer) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Initializing] {%s}", kLevelInfo,
                     u"quillon::LocNotSupervisor::Initialize");
    }
    if (initialized_ != 0) {
        return 0;
    }
    pipeClient_ = FactoryPipeClient::Build(logger_, this, notifierPipeName_);
    // A failed start leaves initialized_ at 0, so Initialize may be called again.
    if (!pipeClient_ || pipeClient_->Start() != 1) {
        pipeClient_.reset();
        printer_ = nullptr;
        return 0;
    }
    printer_ = printer;
    printerName_ = printer != nullptr ? printer->GetName() : std::u16string();
    initialized_ = 1;
    return 1;
}

// Polls for the lock, up to kLockAttempts times with kLockPauseMs between, instead of blocking
// without limit. After true the caller owns the lock and must adopt it in a guard; after false it
// holds nothing.
bool LocNotSupervisor::TryLockMarks() {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (marksLock_.try_lock()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPauseMs));
    }
    return false;
}

void LocNotSupervisor::OnMessageReceived() {
    if (!TryLockMarks()) {
        return;
    }
    std::lock_guard<std::mutex> guard(marksLock_, std::adopt_lock);
    // No kind comes with the call, so the marks of every kind sent so far are set.
    for (auto& entry : marks_) {
        entry.second->SetNewClient();
    }
}

// Sends the flow number and then the request as two separate writes, and reads one 4-byte answer.
// The result stays -1 unless each step moves exactly its full length, and the pipe is closed
// either way, so a connection serves one request.
int32_t LocNotSupervisor::Exchange(platform::PipeClient* pipe, const uint8_t* request, uint32_t answerTimeoutMs,
                                   const std::vector<platform::Waitable*>& stopEvents) {
    int32_t result = -1;
    if (pipe->SetReadMode(platform::PipeReadMode::Message)) {
        const auto flow = centrepipes::Le32Bytes(centrepipes::kFlowLns);
        size_t moved = 0;
        // A write waits no longer than the answer may: with 1 ms left from
        // SendNotificationBounded, the writes are limited to 1 ms too.
        const uint32_t writeTimeout = std::min<uint32_t>(PipeListener::kOperationTimeoutMs, answerTimeoutMs);
        if (pipe->Write(flow.data(), flow.size(), &moved, writeTimeout, stopEvents) && moved == flow.size() &&
            pipe->Write(request, kNotificationRequestSize, &moved, writeTimeout, stopEvents) &&
            moved == kNotificationRequestSize) {
            uint8_t answer[4] = {};
            if (pipe->Read(answer, sizeof answer, &moved, answerTimeoutMs, stopEvents) && moved == sizeof answer) {
                result = centrepipes::ReadLeInt32(answer, 0);
            }
        }
    }
    pipe->Close();
    return result;
}

// Keeps marks that exist already, so pointers given out by GetNewClientEventData stay valid and
// their state is not lost.
void LocNotSupervisor::AddMarks(int32_t kind) {
    if (!TryLockMarks()) {
        return;
    }
    std::lock_guard<std::mutex> guard(marksLock_, std::adopt_lock);
    if (marks_.find(kind) == marks_.end()) {
        std::unique_ptr<INewClientEventData> marks = FactoryNewClientEventData::Build(logger_, kind);
        // A null is not stored, because OnMessageReceived calls through each entry unchecked.
        if (marks) {
            marks_[kind] = std::move(marks);
        }
    }
}

int LocNotSupervisor::SendNotification(const uint8_t* request) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Send notification] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     printerName_, kSend);
    }
    NotificationRequest parsed;
    // Decoding refuses a malformed request before a pipe is opened and yields the kind for
    // AddMarks; the caller's bytes are sent unchanged.
    if (!NotificationRequest::Decode(request, kNotificationRequestSize, &parsed)) {
        return -1;
    }
    std::unique_ptr<platform::PipeClient> pipe =
        OpenServicePipe(logger_, u"LocNotSupervisor", kSend, listenerPipeName_, nullptr);
    if (!pipe) {
        return -1;
    }
    // The global side may write to several clients (each bounded by about 20 s) before it answers.
    const int32_t result = Exchange(pipe.get(), request, kAnswerTimeoutMs, {});
    // An answer of 0, not delivered, counts as well, so a client arriving later can set the marks
    // of this kind.
    if (result != -1) {
        AddMarks(parsed.kind);
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Send notification] [Result] [%d] [Printer instance: \"%s\"] {%s}",
                     kLevelInfo, result, printerName_, kSend);
    }
    return result;
}

// Repeats the opening until it succeeds, a stop event is signalled or maxMs has passed. A busy
// pipe is waited for, an absent one is polled, and another error ends the attempt at once; each
// wait is cut to the time left.
std::unique_ptr<platform::PipeClient> LocNotSupervisor::OpenBounded(const std::vector<platform::Waitable*>& stopEvents,
                                                                    uint32_t maxMs) {
    const std::string name = utility::ToNarrowString(listenerPipeName_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    // Clamped at 0, because 5 ms past the deadline the cast of -5 would give a time-out of
    // 4294967291 ms.
    auto remaining = [&deadline]() -> uint32_t {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
    };
    auto stopped = [&stopEvents]() {
        for (platform::Waitable* stop : stopEvents) {
            if (stop != nullptr && stop->IsSignalled()) {
                return true;
            }
        }
        return false;
    };
    int busyTimeouts = 0;
    for (;;) {
        if (stopped() || remaining() == 0) {
            return nullptr;
        }
        uint32_t error = 0;
        std::unique_ptr<platform::PipeClient> pipe = platform::PipeClient::Open(
            name, std::min<uint32_t>(platform::kPipeOpenTimeoutMs, remaining()), &error, stopEvents);
        if (pipe) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [LocNotSupervisor] [PIPE] [opened] {%s}", kLevelDebug, kSend);
            }
            return pipe;
        }
        if (error == platform::kErrorPipeBusy) {
            if (platform::WaitNamedPipe(name, std::min<uint32_t>(3000, remaining()), stopEvents)) {
                continue;
            }
            // Three timed-out waits are tolerated and the fourth gives up, after about 12 s in
            // full 3000 ms waits. With maxMs at 5000 the waits shrink to 3000 and about 2000 ms,
            // and the deadline ends the loop first.
            if (platform::GetLastError() == platform::kErrorSemTimeout && ++busyTimeouts > 3) {
                if (logger_ != nullptr) {
                    logger_->Log(u"[%s] [LocNotSupervisor] [PIPE] [cannot open pipe code 4] [%d] {%s}", kLevelError,
                                 static_cast<int32_t>(platform::kErrorSemTimeout), kSend);
                }
                return nullptr;
            }
            continue;
        }
        if (error != platform::kErrorFileNotFound) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [LocNotSupervisor] [PIPE] [cannot open pipe code 2] [%d] {%s}", kLevelError,
                             static_cast<int32_t>(error), kSend);
            }
            return nullptr;
        }
        // No listening instance yet: try again shortly, within the deadline.
        const uint32_t pause = std::min<uint32_t>(kOpenRetryPauseMs, remaining());
        // With stop events the pause is a wait on them, and anything but a time-out, be it a
        // signal or a failed wait, gives up.
        if (stopEvents.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        } else if (platform::WaitForAny(stopEvents, pause) != platform::kWaitTimeout) {
            return nullptr;
        }
        // Only logs; the check at the top of the loop then returns null.
        if (remaining() == 0 && logger_ != nullptr) {
            logger_->Log(u"[%s] [LocNotSupervisor] [PIPE] [cannot open pipe code 1] {%s}", kLevelError, kSend);
        }
    }
}

int LocNotSupervisor::SendNotificationBounded(const uint8_t* request,
                                              const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Send notification] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     printerName_, kSend);
    }
    NotificationRequest parsed;
    if (!NotificationRequest::Decode(request, kNotificationRequestSize, &parsed)) {
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<platform::PipeClient> pipe = OpenBounded(stopEvents, maxMs);
    if (!pipe) {
        return -1;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // An opening that took 1200 ms of 5000 leaves 3800 ms for the exchange. When nothing is left,
    // 1 is used, which also keeps the unsigned subtraction from wrapping.
    const uint32_t left =
        spent.count() < static_cast<int64_t>(maxMs) ? maxMs - static_cast<uint32_t>(spent.count()) : 1;
    const int32_t result = Exchange(pipe.get(), request, left, stopEvents);
    if (result != -1) {
        AddMarks(parsed.kind);
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Send notification] [Result] [%d] [Printer instance: \"%s\"] {%s}",
                     kLevelInfo, result, printerName_, kSend);
    }
    return result;
}

int SendNotificationRecord(ILocNotSupervisor* supervisor, int32_t kind, const std::vector<uint8_t>& record) {
    if (supervisor == nullptr) {
        return -1;
    }
    NotificationRequest request;
    request.kind = kind;
    // Only a reference and the size travel; the reference means something in this process alone.
    request.recordReference = RegisterNotificationRecord(record);
    request.recordSize = static_cast<uint32_t>(record.size());
    const int result = supervisor->SendNotification(request.Encode().data());
    // Released whatever the answer, or the table would keep the record.
    ReleaseNotificationRecord(request.recordReference);
    return result;
}

// Null means that no marks exist for the kind or that the lock was not obtained. The pointer may
// be used after the lock is freed, since entries are only added until the destructor clears them.
INewClientEventData* LocNotSupervisor::GetNewClientEventData(int32_t kind) {
    if (!TryLockMarks()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(marksLock_, std::adopt_lock);
    auto found = marks_.find(kind);
    return found != marks_.end() ? found->second.get() : nullptr;
}

} // namespace quillon
