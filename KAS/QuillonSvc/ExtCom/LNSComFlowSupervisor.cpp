/*
 * Serves one notification request per connection: ThreadProcessing reads the record, passes it to
 * the notification manager and writes the result back as four little-endian bytes before it stops
 * the listener.
 */
#include "ExtCom/LNSComFlowSupervisor.h"

#include "Logger/LogLevel.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/IPipeListener.h"
#include "centrepipes/LittleEndian.h"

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
    // Stays 0 after a failed or short read or without a manager, so the client still gets an
    // answer in those cases.
    int32_t result = 0;
    if (listener_->Read(request, kRequestSize, &got) == 1 && got == kRequestSize && notificationManager_ != nullptr) {
        const int32_t kind = centrepipes::ReadLeInt32(request, 0);
        // The whole record goes on, including the bytes just read as its kind.
        result = notificationManager_->SendNotification(kind, request, kRequestSize);
    }
    const auto answer = centrepipes::Le32Bytes(result);
    int written = 0;
    listener_->Write(answer.data(), static_cast<int>(answer.size()), &written);
    listener_->Stop();
}

} // namespace quillon
