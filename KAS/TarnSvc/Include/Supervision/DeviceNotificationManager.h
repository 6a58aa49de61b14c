#pragma once
// The kind-2026 notification client of one device (see IDeviceNotificationManager): forwards each record to
// its owner and writes the owner's acknowledgement back to the centre.
//
// Configuration (full key names): "DeviceNotificationManager.serveraddress" + "DeviceNotificationManager.uniqueid"
// (the pipe after "\\.\pipe\"), "DeviceNotificationManager.cntpollinginterval" (reconnect delay in ms, 2000),
// "DeviceNotificationManager.shutdowntimeout" (join time-out in ms, "3000").
#include "ConfigurationList.h"
#include "IDeviceNotificationManager.h"
#include "IDeviceNotificationManagerEvent.h"
#include "IKASClientManagerEvent.h"
#include "centrepipes/NotificationRecords.h"

#include <memory>
#include <string>

namespace Tarn {

class KASClientManager;

constexpr const char* kKeyDeviceNotificationServerAddress = "DeviceNotificationManager.serveraddress";
constexpr const char* kKeyDeviceNotificationUniqueId = "DeviceNotificationManager.uniqueid";
constexpr const char* kKeyDeviceNotificationPollingInterval = "DeviceNotificationManager.cntpollinginterval";
constexpr const char* kKeyDeviceNotificationShutdownTimeout = "DeviceNotificationManager.shutdowntimeout";
// The centre's notification pipe, before its unique ID.
constexpr const char* kCentreNotificationAddress = "QUILLON_NOTIFICATION";

constexpr int32_t kClientKindDeviceEvents = 2026;
// The largest kind-2026 record (a printer event).
constexpr size_t kDeviceRecordSize = centrepipes::kPMNotificationAction2Size;

class DeviceNotificationManager : public IDeviceNotificationManager, public IKASClientManagerEvent {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopping = 2;

    // The owner is not owned; it must outlive the manager.
    DeviceNotificationManager(IDeviceNotificationManagerEvent* owner, const ConfigList& keys, const ConfigList& values);
    // Stops and joins the client when running.
    ~DeviceNotificationManager() override;
    DeviceNotificationManager(const DeviceNotificationManager&) = delete;
    DeviceNotificationManager& operator=(const DeviceNotificationManager&) = delete;

    bool Initialize() override;
    bool RaiseDeviceEvent(const std::string& printerId, int32_t buttonCode) override;

    void OnProcessingData(const uint8_t** reply, int32_t* replySize) override;
    void OnNoConnection() override;

    const std::string& PipeAddress() const { return pipeAddress_; }
    int GetState() const { return state_; }

    // The button event's name for a code, "" for another code.
    static std::string ButtonEventName(int32_t buttonCode, const std::string& printerId);

private:
    int state_ = kStateCreated;
    std::unique_ptr<KASClientManager> client_;
    uint8_t record_[kDeviceRecordSize] = {};
    int32_t acknowledgement_ = 0;
    uint8_t reply_[4] = {};
    IDeviceNotificationManagerEvent* owner_;
    std::string pipeAddress_;
    int32_t reconnectDelay_ = 2000;
    std::string shutdownTimeout_;
};

} // namespace Tarn
