#include "ExtCom/CSUComFlowSupervisor.h"

#include "ChkSwUpd/IChkSwUpdManager.h"
#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"

namespace quillon {

namespace {
constexpr const char16_t* kProcessing = u"quillon::CSUComFlowSupervisor::ThreadProcessing";

int32_t GetInt(const uint8_t* bytes, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void PutInt(uint8_t* bytes, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
} // namespace

CSUComFlowSupervisor::CSUComFlowSupervisor(ILogger* logger) : GenericComFlowSupervisor(logger) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [CSUComFlowSupervisor] [Creating] {%s}", kLevelInfo,
                    u"quillon::CSUComFlowSupervisor::CSUComFlowSupervisor");
    }
}

CSUComFlowSupervisor::~CSUComFlowSupervisor() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [CSUComFlowSupervisor] [Destructing] {%s}", kLevelInfo,
                         u"quillon::CSUComFlowSupervisor::~CSUComFlowSupervisor");
    }
    EndFlow();
}

void CSUComFlowSupervisor::ThreadProcessing() {
    if (listener_ == nullptr) {
        return;
    }
    uint8_t request[kRequestSize] = {};
    int got = 0;
    if (listener_->Read(request, kRequestSize, &got) != 1 || got != kRequestSize || updateManager_ == nullptr) {
        listener_->Stop();
        return;
    }
    const int32_t command = GetInt(request, 0);
    const int32_t argument = GetInt(request, 4);
    const char16_t* what = nullptr;
    int32_t result = 0;
    switch (command) {
    case 1:
        what = u"request enabling check sw update";
        break;
    case 2:
        what = u"request disabling check sw update";
        break;
    case 3:
        what = u"request excluding current sw update";
        break;
    default:
        listener_->Stop();
        return;
    }
    ILogger* logger = GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] {%s}", kLevelDebug, what, kProcessing);
    }
    if (command == 1) {
        result = updateManager_->Start(argument);
    } else if (command == 2) {
        result = updateManager_->Stop(argument);
    } else {
        updateManager_->ExcludeCurrentUpd();
        result = 1;
    }
    PutInt(request, 8, result);
    if (logger != nullptr) {
        logger->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] {%s}", kLevelDebug, what, kProcessing);
    }
    int written = 0;
    const bool sent = listener_->Write(request, kRequestSize, &written) == 1 && written == kRequestSize;
    if (logger != nullptr) {
        logger->Log(sent ? u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [pass] {%s}"
                         : u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [fail] {%s}",
                    kLevelDebug, what, kProcessing);
    }
    listener_->Stop();
}

} // namespace quillon
