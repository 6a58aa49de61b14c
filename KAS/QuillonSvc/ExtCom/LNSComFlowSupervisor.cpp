#include "ExtCom/LNSComFlowSupervisor.h"

#include "Logger/LogLevel.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/IPipeListener.h"

namespace quillon {

LNSComFlowSupervisor::LNSComFlowSupervisor(ILogger* logger) : GenericComFlowSupervisor(logger) {
    LogLifecycle(u"LNSComFlowSupervisor", u"Creating", u"quillon::LNSComFlowSupervisor::LNSComFlowSupervisor");
}

LNSComFlowSupervisor::~LNSComFlowSupervisor() {
    LogLifecycle(u"LNSComFlowSupervisor", u"Destructing", u"quillon::LNSComFlowSupervisor::~LNSComFlowSupervisor");
    EndFlow();
}

void LNSComFlowSupervisor::ThreadProcessing() {
    if (listener_ == nullptr) {
        return;
    }
    uint8_t request[kRequestSize] = {};
    int got = 0;
    int32_t result = 0;
    if (listener_->Read(request, kRequestSize, &got) == 1 && got == kRequestSize && notificationManager_ != nullptr) {
        const int32_t kind = static_cast<int32_t>(static_cast<uint32_t>(request[0]) | static_cast<uint32_t>(request[1]) << 8 |
                                                  static_cast<uint32_t>(request[2]) << 16 |
                                                  static_cast<uint32_t>(request[3]) << 24);
        result = notificationManager_->SendNotification(kind, request, kRequestSize);
    }
    const uint32_t value = static_cast<uint32_t>(result);
    const uint8_t answer[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    int written = 0;
    listener_->Write(answer, sizeof answer, &written);
    listener_->Stop();
}

} // namespace quillon
