#pragma once
// What the two printer connections share: the state word (0 created, 1 initialized, 2 open), the command
// time-out (30000 ms after construction) and the log lines under the connection's class name.
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "ServiceLog.h"

namespace coreservices {

class DeviceCommunicationManagerBase : public IDeviceCommunicationManager {
public:
    ~DeviceCommunicationManagerBase() override;

    bool Initialize() override;
    void SetCommandTimeout(int timeoutMs) override;
    int GetCommandTimeout() override;

protected:
    static constexpr int kStateInitialized = 1;
    static constexpr int kStateOpen = 2;

    DeviceCommunicationManagerBase(quillonUI1::ILogger* logger, const char16_t* className);

    // The entry and outcome lines of Open, with the printer and stop-event names.
    void LogOpen(const char16_t* printerName, const char16_t* stopEventName, const char16_t* mark) const;

    ComponentLog log_;
    int state_ = 0;
    int timeoutMs_ = 30000;
};

} // namespace coreservices
