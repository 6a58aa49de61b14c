#include "DeviceItemManager.h"

#include "DeviceNotificationManager.h"
#include "LittleEndian.h"
#include "PrintLog.h"

#include "platform/Text.h"

namespace Tarn {

namespace {

constexpr int32_t kActionStatusChange = 1;
constexpr int32_t kActionPrinterEvent = 2;
constexpr int32_t kActionEndOfEvent = 3;

// Record sizes and field offsets of kind 2026.
constexpr size_t kStatusChangeSize = 628;
constexpr size_t kPrinterEventSize = 668;
constexpr size_t kEndOfEventSize = 516;
constexpr size_t kStatusCriticityOffset = 4;
constexpr size_t kStatusMessageOffset = 8;
constexpr size_t kStatusPrinterIdOffset = 12;
constexpr size_t kStatusPrinterNameOffset = 524;
constexpr size_t kEventPrinterNameOffset = 4;
constexpr size_t kEventValuesOffset = 108;
constexpr size_t kEventPrinterIdOffset = 156;
constexpr size_t kEndPrinterIdOffset = 4;
constexpr size_t kPrinterIdUnits = 256;
constexpr size_t kPrinterNameUnits = 52;

} // namespace

DeviceItemManager::DeviceItemManager(const ConfigList& names, const ConfigList& values)
    : names_(names), values_(values) {}

DeviceItemManager::~DeviceItemManager() {
    if (state_ == 1) {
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
    printerID16_ = platform::Utf8ToUtf16(printerID);
    const std::pair<const char*, const char*> keys[] = {
        {kKeyDeviceNotificationServerAddress, ""},
        {kKeyDeviceNotificationUniqueId, ""},
        {kKeyDeviceNotificationPollingInterval, "2000"},
        {kKeyDeviceNotificationShutdownTimeout, "3000"},
    };
    ConfigList keyList, valueList;
    for (const auto& key : keys) {
        keyList.push_back(key.first);
        valueList.push_back(ConfigText(names_, values_, key.first, key.second));
    }
    notification_ = std::make_unique<DeviceNotificationManager>(this, keyList, valueList);
    if (notification_->Initialize()) {
        state_ = 1;
        return true;
    }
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

void DeviceItemManager::OnUpdateData(const uint8_t* record, size_t size, int32_t* acknowledgement) {
    *acknowledgement = 0;
    if (record == nullptr || size < 4) {
        return;
    }
    const int32_t action = ReadLeInt32(record, 0);
    switch (action) {
    case kActionStatusChange: {
        if (size < kStatusChangeSize || ReadLeText16(record, kStatusPrinterIdOffset, kPrinterIdUnits) != printerID16_) {
            return;
        }
        *acknowledgement = 1;
        std::lock_guard<std::mutex> guard(lock_);
        criticityLevel_ = ReadLeInt32(record, kStatusCriticityOffset);
        messageID_ = ReadLeInt32(record, kStatusMessageOffset);
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [NotifStatusChange] [%s] [%s]",
                 CurrentThreadId(), ReadLeText16(record, kStatusPrinterNameOffset, kPrinterNameUnits), printerID16_);
        return;
    }
    case kActionPrinterEvent: {
        if (size < kPrinterEventSize || ReadLeText16(record, kEventPrinterIdOffset, kPrinterIdUnits) != printerID16_) {
            return;
        }
        *acknowledgement = 1;
        std::lock_guard<std::mutex> guard(lock_);
        event_.active = true;
        int32_t* values[] = {&event_.eventID,        &event_.buttonID1,      &event_.buttonID2,
                             &event_.buttonID3,      &event_.applicationID1, &event_.applicationID2,
                             &event_.applicationID3, &event_.applicationID4};
        for (size_t i = 0; i < 8; ++i) {
            *values[i] = ReadLeInt32(record, kEventValuesOffset + 4 * i);
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [NotifUnexpectedEvent] [%s] [%s]",
                 CurrentThreadId(), ReadLeText16(record, kEventPrinterNameOffset, kPrinterNameUnits), printerID16_);
        return;
    }
    case kActionEndOfEvent: {
        if (size < kEndOfEventSize || ReadLeText16(record, kEndPrinterIdOffset, kPrinterIdUnits) != printerID16_) {
            return;
        }
        *acknowledgement = 1;
        std::lock_guard<std::mutex> guard(lock_);
        event_ = DeviceEvent();
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceItemManager] [OnUpdateData] [DeNotifUnexpectedEvent] [%s]",
                 CurrentThreadId(), printerID16_);
        return;
    }
    default:
        return;
    }
}

} // namespace Tarn
