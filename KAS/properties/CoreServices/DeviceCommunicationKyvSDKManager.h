#pragma once
// The printer connection straight through the device manager library: the session claims the printer under
// this process's automatic session number and releases it at the end.
#include "DeviceCommunicationManagerBase.h"

#include "KyvMcl.h"

namespace platform {
class Event;
}

namespace coreservices {

class DeviceCommunicationKyvSDKManager : public DeviceCommunicationManagerBase {
public:
    explicit DeviceCommunicationKyvSDKManager(quillonUI1::ILogger* logger);
    ~DeviceCommunicationKyvSDKManager() override;
    DeviceCommunicationKyvSDKManager(const DeviceCommunicationKyvSDKManager&) = delete;
    DeviceCommunicationKyvSDKManager& operator=(const DeviceCommunicationKyvSDKManager&) = delete;

    // The request flag is not used. A stop-event name of 32 characters or more fails the Open, which then
    // leaves the printer unclaimed.
    bool Open(const char16_t* printerName, const char16_t* stopEventName, uint8_t requestFlag) override;
    // The result is the release's.
    bool Close() override;
    bool SendCommand(const char* command, int commandLength, char* answer, int capacity, int* answerLength) override;
    // A second, unclaimed device for the named printer: a session another program holds does not stop it.
    bool GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) override;
    int GetRawStatusBufferSize() override;

private:
    void DropSession();

    KyvMclDeviceHandle device_ = nullptr;
    // The device keeps the address of this member while the session lives.
    KyvMclEventHandle stopEvent_ = nullptr;
};

} // namespace coreservices
