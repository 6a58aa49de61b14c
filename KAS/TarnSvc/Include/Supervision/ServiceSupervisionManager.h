#pragma once
// The supervision manager (see IServiceSupervisionManager). It learns the printer list from the centre's
// notification pipe as client kind 5 (968-byte records: action at 0, driver type at 4, port type at 8, printer
// name at 12 and printer ID at 454, UTF-16LE) and keeps one device item per printer, which follows that
// printer's status and pending event. The list empties when the printer-list connection is lost and is rebuilt
// from the centre's add records once it is back.
//
// Configuration (keys in ServiceSupervisionKeys.h): the printer-list pipe ("serveraddress" + "uniqueid"), its
// reconnect delay and shutdown time-out, the criticity thresholds s0..s3 (2, 10, 15, 30) that map a criticity
// level to OFF, READY, WARNING, ERROR, the device types (driver name -> driver type ID), and the device items'
// "DeviceNotificationManager." keys, which are handed to every item.
#include "ConfigurationList.h"
#include "IKASClientManagerEvent.h"
#include "IServiceSupervisionManager.h"
#include "centrepipes/NotificationRecords.h"

#include <map>
#include <memory>
#include <mutex>

namespace Tarn {

class DeviceItemManager;
class KASClientManager;

constexpr int32_t kClientKindPrinterList = 5;
constexpr size_t kPrinterListRecordSize = centrepipes::kQLUINotificationSize;

class ServiceSupervisionManager : public IServiceSupervisionManager, public IKASClientManagerEvent {
public:
    // A new manager over copies of the configuration lists; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IServiceSupervisionManager> Create(const ConfigList& names, const ConfigList& values);
    // Stops the printer-list client, then deletes every item.
    ~ServiceSupervisionManager() override;

    bool Initialize() override;
    std::string List(const std::string& level, const std::string& deviceType, std::string& output) override;
    std::string GetState(const std::string& printerName, std::string& output) override;
    std::string GetEvent(const std::string& printerName, std::string& output) override;
    std::string SetDeviceEvent(const std::string& eventName, const std::string& actionName,
                               const std::string& printerName, std::string& output) override;
    std::string AddDevice(const std::string& printerName, std::string& output) override;
    std::string RemoveDevice(const std::string& printerName, std::string& output) override;

    // Printer-list client thread.
    void OnProcessingData(const uint8_t** reply, int32_t* replySize) override;
    void OnNoConnection() override;

    // Handles one printer-list record (what OnProcessingData does with the client's buffer).
    void ProcessPrinterListRecord(const uint8_t* record, size_t size);

    const ConfigList& Names() const { return names_; }
    const ConfigList& Values() const { return values_; }
    const std::string& PipeAddress() const { return pipeAddress_; }
    // The state word of a criticity level under this manager's thresholds.
    std::string StateWord(int32_t criticityLevel) const;
    // The name of a message code ("PRINTER_NOT_SUPERVISED" for a code not in the table).
    static std::string StateName(int32_t messageID);
    const std::map<std::string, int32_t>& DeviceTypes() const { return deviceTypes_; }

private:
    ServiceSupervisionManager(const ConfigList& names, const ConfigList& values);
    // The item of a printer name or null; the lock is held.
    DeviceItemManager* FindNoLock(const std::string& printerName) const;
    std::string GetEventNoLock(const std::string& printerName, std::string& output) const;
    std::string SwitchSupervision(const std::string& printerName, bool enable, std::string& output);

    const ConfigList names_;
    const ConfigList values_;
    int state_ = 0;
    std::unique_ptr<KASClientManager> client_;
    uint8_t record_[kPrinterListRecordSize] = {};
    std::map<std::string, std::unique_ptr<DeviceItemManager>> items_;
    mutable std::mutex lock_;
    std::string pipeAddress_;
    int32_t reconnectDelay_ = 2000;
    std::string shutdownTimeout_;
    int32_t thresholds_[4] = {2, 10, 15, 30};
    std::map<std::string, int32_t> deviceTypes_;
};

} // namespace Tarn
