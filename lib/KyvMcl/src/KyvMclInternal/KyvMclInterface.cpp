/*
 * Passes the calls of the handed-out interface on to the device supervisor, which keeps the state,
 * the errors and the logging. The forwarding calls turn any exception into a plain false, so none
 * crosses the interface.
 */
#include "KyvMclInterface.h"

#include "DeviceSupervisor.h"

#include <new>

namespace KyvMclInternal {

KyvMclInterface::KyvMclInterface(DeviceSupervisor* device) : device_(device) {}

KyvMclInterface::~KyvMclInterface() = default;

bool KyvMclInterface::Open() {
    try {
        return device_->Claim(u"ClaimDevice", device_->AutoSession(), false, nullptr);
    } catch (...) {
        // Sets no error of its own: the supervisor's last error stays as the interrupted call left
        // it.
        return false;
    }
}

bool KyvMclInterface::Close() {
    try {
        return device_->Release();
    } catch (...) {
        return false;
    }
}

bool KyvMclInterface::SendCommand(const char* command, int commandLength, char* answer, int answerSize,
                                  int* answerLength, int timeoutMs) {
    try {
        return device_->SendCommand(command, commandLength, answer, answerSize, answerLength, timeoutMs);
    } catch (...) {
        return false;
    }
}

bool KyvMclInterface::IsQuillonConnection() {
    return false;
}

} // namespace KyvMclInternal
