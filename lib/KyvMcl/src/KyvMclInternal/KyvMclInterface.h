#pragma once
// The IKyvMclInterface of one device handle: Open claims the device under its automatic session, Close
// releases it, SendCommand is the handle's command exchange, and the printer is driven directly (not
// through the centre service). Owned by its DeviceSupervisor; the same threading and blocking rules.
#include "IKyvMclInterface.h"

namespace KyvMclInternal {

class DeviceSupervisor;

class KyvMclInterface : public IKyvMclInterface {
public:
    // device must outlive the interface (it owns it).
    explicit KyvMclInterface(DeviceSupervisor* device);
    ~KyvMclInterface() override;

    bool Open() override;
    bool Close() override;
    bool SendCommand(const char* command, int commandLength, char* answer, int answerSize, int* answerLength,
                     int timeoutMs) override;
    bool IsQuillonConnection() override;

private:
    DeviceSupervisor* device_;
};

} // namespace KyvMclInternal
