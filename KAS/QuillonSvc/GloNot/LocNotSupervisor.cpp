#include "GloNot/LocNotSupervisor.h"

#include "GloNot/GloNotPipeNames.h"
#include "Logger/LogLevel.h"
#include "Notification/FactoryNewClientEventData.h"
#include "Notification/NotificationRecords.h"
#include "PipeListener/FactoryPipeClient.h"
#include "PipeListener/PipeListener.h"
#include "PipeListener/PipeNames.h"
#include "PipeListener/ServicePipeOpener.h"
#include "Printer/PrinterInstance.h"
#include "platform/PipeClient.h"

#include <chrono>
#include <thread>

namespace quillon {

namespace {
constexpr const char16_t* kSend = u"quillon::LocNotSupervisor::SendNotification";
}

std::unique_ptr<ILocNotSupervisor> FactoryLocNotSupervisor::Build(ILogger* logger, const std::u16string& listenerPipeName,
                                                                  const std::u16string& notifierPipeName) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryLocNotSupervisor] [Building] {%s}", kLevelInfo, u"quillon::FactoryLocNotSupervisor::Build");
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
        logger_->Log(u"[%s] [LocNotSupervisor] [Creating] {%s}", kLevelInfo, u"quillon::LocNotSupervisor::LocNotSupervisor");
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
    if (pipeClient_) {
        pipeClient_->Stop();
        pipeClient_.reset();
    }
    std::lock_guard<std::mutex> guard(marksLock_);
    marks_.clear();
}

int LocNotSupervisor::Initialize(PrinterInstance* printer) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Initializing] {%s}", kLevelInfo, u"quillon::LocNotSupervisor::Initialize");
    }
    if (initialized_ != 0) {
        return 0;
    }
    pipeClient_ = FactoryPipeClient::Build(logger_, this, notifierPipeName_);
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
    for (auto& entry : marks_) {
        entry.second->SetNewClient();
    }
}

int LocNotSupervisor::SendNotification(const uint8_t* request) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [LocNotSupervisor] [Send notification] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     printerName_, kSend);
    }
    NotificationRequest parsed;
    if (!NotificationRequest::Decode(request, kNotificationRequestSize, &parsed)) {
        return -1;
    }
    std::unique_ptr<platform::PipeClient> pipe =
        OpenServicePipe(logger_, u"LocNotSupervisor", kSend, listenerPipeName_, nullptr);
    if (!pipe) {
        return -1;
    }
    int32_t result = -1;
    if (pipe->SetReadMode(platform::PipeReadMode::Message)) {
        const uint8_t flow[4] = {3, 0, 0, 0};
        size_t moved = 0;
        if (pipe->Write(flow, sizeof flow, &moved, PipeListener::kOperationTimeoutMs) && moved == sizeof flow &&
            pipe->Write(request, kNotificationRequestSize, &moved, PipeListener::kOperationTimeoutMs) &&
            moved == kNotificationRequestSize) {
            uint8_t answer[4] = {};
            // The global side may write to several clients (each bounded by about 20 s) before it answers.
            if (pipe->Read(answer, sizeof answer, &moved, 60000) && moved == sizeof answer) {
                result = static_cast<int32_t>(static_cast<uint32_t>(answer[0]) | static_cast<uint32_t>(answer[1]) << 8 |
                                              static_cast<uint32_t>(answer[2]) << 16 |
                                              static_cast<uint32_t>(answer[3]) << 24);
            }
        }
    }
    pipe->Close();
    if (result != -1 && TryLockMarks()) {
        std::lock_guard<std::mutex> guard(marksLock_, std::adopt_lock);
        if (marks_.find(parsed.kind) == marks_.end()) {
            std::unique_ptr<INewClientEventData> marks = FactoryNewClientEventData::Build(logger_, parsed.kind);
            if (marks) {
                marks_[parsed.kind] = std::move(marks);
            }
        }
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
    request.recordReference = RegisterNotificationRecord(record);
    request.recordSize = static_cast<uint32_t>(record.size());
    const int result = supervisor->SendNotification(request.Encode().data());
    ReleaseNotificationRecord(request.recordReference);
    return result;
}

INewClientEventData* LocNotSupervisor::GetNewClientEventData(int32_t kind) {
    if (!TryLockMarks()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(marksLock_, std::adopt_lock);
    auto found = marks_.find(kind);
    return found != marks_.end() ? found->second.get() : nullptr;
}

} // namespace quillon
