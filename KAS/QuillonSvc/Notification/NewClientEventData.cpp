/*
 * Holds the marks that say a notification client has arrived, one class for each client kind, and
 * the factory that picks the class. SetNewClient raises a mark, and it stays raised until the
 * matching reset, so several arrivals before a reset count as one. Every accessor takes its
 * object's own mutex for one short read or write.
 */
#include "Notification/FactoryNewClientEventData.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"

#include <new>

namespace quillon {

void QLUINewClientEventData::SetNewClient() {
    std::lock_guard<std::mutex> guard(lock_);
    newClient_ = true;
}

bool QLUINewClientEventData::IsNewClient() const {
    std::lock_guard<std::mutex> guard(lock_);
    return newClient_;
}

void QLUINewClientEventData::ResetNewClient() {
    std::lock_guard<std::mutex> guard(lock_);
    newClient_ = false;
}

// Both marks go up under one lock, yet each has its own reset, so clearing the status mark leaves
// the event mark raised.
void PMNewClientEventData::SetNewClient() {
    std::lock_guard<std::mutex> guard(lock_);
    forStatus_ = true;
    forEvent_ = true;
}

bool PMNewClientEventData::IsNewClientForStatus() const {
    std::lock_guard<std::mutex> guard(lock_);
    return forStatus_;
}

bool PMNewClientEventData::IsNewClientForEvent() const {
    std::lock_guard<std::mutex> guard(lock_);
    return forEvent_;
}

void PMNewClientEventData::ResetNewClientForStatus() {
    std::lock_guard<std::mutex> guard(lock_);
    forStatus_ = false;
}

void PMNewClientEventData::ResetNewClientForEvent() {
    std::lock_guard<std::mutex> guard(lock_);
    forEvent_ = false;
}

// Null means either an unknown kind or a failed allocation, because new (std::nothrow) does not
// throw; test the result before use.
std::unique_ptr<INewClientEventData> FactoryNewClientEventData::Build(ILogger* logger, int32_t kind) {
    if (kind == centrepipes::kClientKindSupervision) {
        return std::unique_ptr<INewClientEventData>(new (std::nothrow) QLUINewClientEventData(logger));
    }
    if (kind == centrepipes::kClientKindPrinterMessages) {
        return std::unique_ptr<INewClientEventData>(new (std::nothrow) PMNewClientEventData(logger));
    }
    return nullptr;
}

} // namespace quillon
