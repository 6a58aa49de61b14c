/*
 * Keeps the latest status and the pending event of one printer, fed by a notification client that
 * it owns. Initialize must succeed first: it records the printer's identity and starts the client,
 * which then calls OnUpdateData with each record. OnUpdateData checks a record and stores its
 * content under lock_, and GetState and GetEvent copy that content out under the same lock.
 * RaiseDeviceEvent works in the other direction and hands a button code to the client.
 */
#include "DeviceItemManager.h"

#include "DeviceNotificationManager.h"
#include "centrepipes/LittleEndian.h"
#include "../../Include/PrintLog.h"
#include "centrepipes/NotificationRecords.h"

#include "platform/Text.h"

#include <vector>

namespace Tarn {

namespace {

constexpr int32_t kActionStatusChange = 1;
constexpr int32_t kActionPrinterEvent = 2;
constexpr int32_t kActionEndOfEvent = 3;

} // namespace

DeviceItemManager::DeviceItemManager(const ConfigList& names, const ConfigList& values)
    : names_(names), values_(values) {}

DeviceItemManager::~DeviceItemManager() {
    if (state_ == 1) {
        // Reset in the destructor body, so the client is stopped while lock_, event_ and
        // printerID16_, which OnUpdateData uses, still exist.
        notification_.reset();
    }
}

bool DeviceItemManager::Initialize(int32_t printerDrvTypeID, int32_t printerPortTypeID, const std::string& printerName,
                                   const std::string& printerID) {
    if (state_ != 0) {
        return false;
    }
    printerDrvTypeID_ = printerDrvTypeID;
    printerPortTypeID_ = printerPortTypeID;
    printerName_ = printerName;
    printerID_ = printerID;
    // Records carry the ID in UTF-16, so this copy lets OnUpdateData compare without converting.
    // It must be set before the client starts, as records can arrive from then on.
    printerID16_ = platform::Utf8ToUtf16(printerID);
    const std::pair<const char*, const char*> keys[] = {
        {kKeyDeviceNotificationServerAddress, ""},
        {kKeyDeviceNotificationUniqueId, ""},
        {kKeyDeviceNotificationPollingInterval, "2000"},
        {kKeyDeviceNotificationShutdownTimeout, "3000"},
    };
    ConfigList keyList, valueList;
    // Each key is passed on even when it is not configured; an absent polling interval, for
    // instance, goes down as "2000".
    for (const auto& key : keys) {
        keyList.push_back(key.first);
        valueList.push_back(ConfigText(names_, values_, key.first, key.second));
    }
    notification_ = std::make_unique<DeviceNotificationManager>(this, keyList, valueList);
    if (notification_->Initialize()) {
        state_ = 1;
        return true;
    }
    // state_ is still 0 here, so after this cleanup Initialize may be called again.
    notification_.reset();
    printerDrvTypeID_ = -1;
    printerPortTypeID_ = -1;
    printerName_.clear();
    printerID_.clear();
    printerID16_.clear();
    return false;
}

void DeviceItemManager::GetState(int32_t* criticityLevel, int32_t* messageID) const {
    std::lock_guard<std::mutex> guard(lock_);
    *criticityLevel = criticityLevel_;
    *messageID = messageID_;
}

void DeviceItemManager::GetEvent(DeviceEvent* event) const {
    std::lock_guard<std::mutex> guard(lock_);
    *event = event_;
}

bool DeviceItemManager::RaiseDeviceEvent(int32_t buttonCode) {
    if (state_ != 1) {
        return false;
    }
    return notification_->RaiseDeviceEvent(printerID_, buttonCode);
}

// The acknowledgement stays 0 for a record that is refused and becomes 1 once its size, layout and
// printer ID have been accepted.
void DeviceItemManager::OnUpdateData(const uint8_t* record, size_t size, int32_t* acknowledgement) {
    *acknowledgement = 0;
    if (record == nullptr || size < 4) {
        return;
    }
    const int32_t action = centrepipes::ReadLeInt32(record, 0);
    // Checked before SizeForAction, so a size is looked up for a known action only.
    if (action != kActionStatusChange && action != kActionPrinterEvent && action != kActionEndOfEvent) {
        return;
    }
    // A longer record than its action's layout is read as far as the layout goes.
    const size_t expected = centrepipes::PMNotification::SizeForAction(action);
    centrepipes::PMNotification notification;
    if (size < expected ||
        !centrepipes::PMNotification::Decode(std::vector<uint8_t>(record, record + expected), &notification) ||
        notification.printerID != printerID16_) {
        return;
    }
    *acknowledgement = 1;
    std::lock_guard<std::mutex> guard(lock_);
    switch (action) {
    case kActionStatusChange:
        criticityLevel_ = notification.criticityLevel;
        messageID_ = notification.messageID;
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [NotifStatusChange] [%s] [%s]",
                 CurrentThreadId(), notification.printerName, printerID16_);
        return;
    case kActionPrinterEvent: {
        event_.active = true;
        int32_t* values[] = {&event_.eventID,        &event_.buttonID1,      &event_.buttonID2,
                             &event_.buttonID3,      &event_.applicationID1, &event_.applicationID2,
                             &event_.applicationID3, &event_.applicationID4};
        // The order of the pointers above pairs values[0] with eventID, values[1] with buttonID1
        // and so on up to applicationID4.
        for (size_t i = 0; i < 8; ++i) {
            *values[i] = notification.values[i];
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [NotifUnexpectedEvent] [%s] [%s]",
                 CurrentThreadId(), notification.printerName, printerID16_);
        return;
    }
    default:
        // Drops the whole event, its buttons included, but leaves the criticity and message of the
        // last status change.
        event_ = DeviceEvent();
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [DeNotifUnexpectedEvent] [%s]",
                 CurrentThreadId(), printerID16_);
        return;
    }
}

} // namespace Tarn
