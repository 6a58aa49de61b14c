/*
 * Receives one device's notification records over a pipe and signals button presses through named
 * events. Initialize gives the KASClientManager record_ as its buffer; OnProcessingData then
 * passes the buffer to the owner's OnUpdateData and returns the acknowledgement as the reply.
 * RaiseDeviceEvent does not use the pipe, but it works only while the client is running.
 */
#include "DeviceNotificationManager.h"

#include "KASClientManager.h"
#include "centrepipes/LittleEndian.h"

#include "platform/Event.h"

namespace Tarn {

namespace {
constexpr const char* kDefaultShutdownTimeout = "3000";
constexpr int32_t kDefaultReconnectDelayMs = 2000;
} // namespace

DeviceNotificationManager::DeviceNotificationManager(IDeviceNotificationManagerEvent* owner, const ConfigList& keys,
                                                     const ConfigList& values)
    : owner_(owner) {
    const std::string* address = FindConfigValue(keys, values, kKeyDeviceNotificationServerAddress);
    if (address != nullptr) {
        // The unique ID is appended directly to the address, with no separator; without an address
        // key it is not used at all.
        pipeAddress_ = *address + ConfigText(keys, values, kKeyDeviceNotificationUniqueId, "");
    }
    reconnectDelay_ = ConfigInt32(keys, values, kKeyDeviceNotificationPollingInterval, kDefaultReconnectDelayMs);
    shutdownTimeout_ = ConfigText(keys, values, kKeyDeviceNotificationShutdownTimeout, kDefaultShutdownTimeout);
}

DeviceNotificationManager::~DeviceNotificationManager() {
    if (state_ == kStateRunning) {
        state_ = kStateStopping;
        client_->Stop();
        client_.reset();
    }
}

bool DeviceNotificationManager::Initialize() {
    if (state_ != kStateCreated) {
        return false;
    }
    client_ = std::make_unique<KASClientManager>(this, ConfigList{"serveraddress", "shutdowntimeout"},
                                                 ConfigList{pipeAddress_, shutdownTimeout_});
    if (client_->Start(kClientKindDeviceEvents, reconnectDelay_, kReplyAfterEachRecord, kSizeCheckAny, record_,
                       static_cast<int32_t>(sizeof(record_)))) {
        state_ = kStateRunning;
        return true;
    }
    // Stop is called after a failed Start too. state_ remains kStateCreated, so Initialize can be
    // tried again.
    client_->Stop();
    client_.reset();
    return false;
}

// The prefix depends on the button: kButtonRetry with printer ID "P1" gives "Global\SMB3P1". An
// unknown code gives an empty name, which RaiseDeviceEvent reports as failure.
std::string DeviceNotificationManager::ButtonEventName(int32_t buttonCode, const std::string& printerId) {
    const char* prefix = nullptr;
    switch (buttonCode) {
    case kButtonOk:
        prefix = "Global\\SMB1";
        break;
    case kButtonCancel:
        prefix = "Global\\SMB2";
        break;
    case kButtonRetry:
        prefix = "Global\\SMB3";
        break;
    default:
        return std::string();
    }
    return prefix + printerId;
}

bool DeviceNotificationManager::RaiseDeviceEvent(const std::string& printerId, int32_t buttonCode) {
    if (state_ != kStateRunning) {
        return false;
    }
    const std::string name = ButtonEventName(buttonCode, printerId);
    if (name.empty()) {
        return false;
    }
    // A name beyond the event table's 260 units is refused by Create; a failure is reported, not hidden.
    std::unique_ptr<platform::Event> event = platform::Event::Create(name, true, false);
    if (!event) {
        return false;
    }
    return event->Set();
}

void DeviceNotificationManager::OnProcessingData(const uint8_t** reply, int32_t* replySize) {
    if (owner_ == nullptr) {
        return;
    }
    // Cleared first, so a value from the previous record cannot be sent again.
    acknowledgement_ = 0;
    owner_->OnUpdateData(record_, client_ ? client_->LastRecordSize() : sizeof(record_), &acknowledgement_);
    centrepipes::WriteLe32(reply_, 0, static_cast<uint32_t>(acknowledgement_));
    *reply = reply_;
    *replySize = static_cast<int32_t>(sizeof(reply_));
}

void DeviceNotificationManager::OnNoConnection() {}

} // namespace Tarn
