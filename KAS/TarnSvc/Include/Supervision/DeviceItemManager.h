#pragma once
// A device item (see IDeviceItemManager). It takes from its kind-2026 stream only the records that carry its
// own printer ID (compared exactly), acknowledging them with 1 and every other record with 0:
//   action 1, status change (628 bytes): criticityLevel at 4, messageID at 8, printerID at 12, name at 524;
//   action 2, printer event (668 bytes): name at 4, eventID and the seven button and application values at
//             108..136, printerID at 156;
//   action 3, end of the printer event (516 bytes): printerID at 4.
// Integers are 32-bit little-endian, texts zero-terminated UTF-16LE.
//
// The configuration lists are the service's: the item reads the "DeviceNotificationManager." keys from copies
// of them (see DeviceNotificationManager).
#include "ConfigurationList.h"
#include "IDeviceItemManager.h"
#include "IDeviceNotificationManagerEvent.h"

#include <memory>
#include <mutex>

namespace Tarn {

class DeviceNotificationManager;

class DeviceItemManager : public IDeviceItemManager, public IDeviceNotificationManagerEvent {
public:
    DeviceItemManager(const ConfigList& names, const ConfigList& values);
    // Stops the notification client first.
    ~DeviceItemManager() override;
    DeviceItemManager(const DeviceItemManager&) = delete;
    DeviceItemManager& operator=(const DeviceItemManager&) = delete;

    bool Initialize(int32_t printerDrvTypeID, int32_t printerPortTypeID, const std::string& printerName,
                    const std::string& printerID) override;
    int32_t GetPrinterDrvTypeID() const override { return printerDrvTypeID_; }
    int32_t GetPrinterPortTypeID() const override { return printerPortTypeID_; }
    std::string GetPrinterName() const override { return printerName_; }
    std::string GetPrinterID() const override { return printerID_; }
    void GetState(int32_t* criticityLevel, int32_t* messageID) const override;
    void GetEvent(DeviceEvent* event) const override;
    bool RaiseDeviceEvent(int32_t buttonCode) override;

    void OnUpdateData(const uint8_t* record, size_t size, int32_t* acknowledgement) override;

private:
    const ConfigList names_;
    const ConfigList values_;
    int state_ = 0;
    int32_t printerDrvTypeID_ = -1;
    int32_t printerPortTypeID_ = -1;
    std::string printerName_;
    std::string printerID_;
    std::u16string printerID16_;
    std::unique_ptr<DeviceNotificationManager> notification_;
    mutable std::mutex lock_;
    int32_t criticityLevel_ = -1;
    int32_t messageID_ = kMessagePrinterNotSupervised;
    DeviceEvent event_;
};

} // namespace Tarn
