#include "StatusManager/LocNotStatusNotifier.h"

#include "GloNot/ILocNotSupervisor.h"
#include "Notification/NotificationRecords.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"

namespace quillon {

int32_t LocNotStatusNotifier::SendNotification(int32_t kind, const std::vector<uint8_t>& record) {
    if (supervisor_ == nullptr) {
        return -1;
    }
    const uint32_t reference = RegisterNotificationRecord(record);
    if (reference == 0) {
        return -1;
    }
    NotificationRequest request;
    request.kind = kind;
    request.recordReference = reference;
    request.recordSize = static_cast<uint32_t>(record.size());
    const std::vector<uint8_t> bytes = request.Encode();
    const int32_t result = bytes.size() == kNotificationRequestSize ? supervisor_->SendNotification(bytes.data()) : -1;
    ReleaseNotificationRecord(reference);
    return result;
}

bool LocNotStatusNotifier::IsNewClient(int32_t kind) {
    INewClientEventData* data = supervisor_ != nullptr ? supervisor_->GetNewClientEventData(kind) : nullptr;
    if (kind == kClientKindSupervision) {
        auto* marks = dynamic_cast<QLUINewClientEventData*>(data);
        return marks != nullptr && marks->IsNewClient();
    }
    if (kind == kClientKindPrinterMessages) {
        auto* marks = dynamic_cast<PMNewClientEventData*>(data);
        return marks != nullptr && marks->IsNewClientForEvent();
    }
    return false;
}

void LocNotStatusNotifier::ResetNewClient(int32_t kind) {
    INewClientEventData* data = supervisor_ != nullptr ? supervisor_->GetNewClientEventData(kind) : nullptr;
    if (kind == kClientKindSupervision) {
        if (auto* marks = dynamic_cast<QLUINewClientEventData*>(data)) {
            marks->ResetNewClient();
        }
    } else if (kind == kClientKindPrinterMessages) {
        if (auto* marks = dynamic_cast<PMNewClientEventData*>(data)) {
            marks->ResetNewClientForEvent();
        }
    }
}

} // namespace quillon
