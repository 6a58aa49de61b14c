/*
 * Runs a printer session directly on the device manager library. Open takes a device handle,
 * claims the printer and attaches a stop event when one is named; SendCommand uses that handle,
 * and Close gives it back. state_ gates these calls, so a command or a Close outside an open
 * session fails without reaching the library. A failed Open and Close share DropSession as their
 * teardown. GetRawStatus works on a handle of its own and leaves the session alone.
 */
#include "DeviceCommunicationKyvSDKManager.h"

#include "PrinterIdLookup.h"

#include "platform/Event.h"

namespace coreservices {

DeviceCommunicationKyvSDKManager::DeviceCommunicationKyvSDKManager(quillonUI1::ILogger* logger)
    : DeviceCommunicationManagerBase(logger, u"DeviceCommunicationKyvSDKManager") {}

// The session has to end here: once the base destructor runs, this class's Close and handles are
// gone.
DeviceCommunicationKyvSDKManager::~DeviceCommunicationKyvSDKManager() {
    if (state_ == kStateOpen) {
        Close();
    }
}

// Closes the device before the event, because the device holds the address of stopEvent_ while it
// lives. It does not give up the claim, so callers release the printer first.
void DeviceCommunicationKyvSDKManager::DropSession() {
    KyvMcl_DeviceManager_CloseDevice(device_);
    device_ = nullptr;
    CloseNamedEvent(static_cast<platform::Event*>(stopEvent_));
    stopEvent_ = nullptr;
}

bool DeviceCommunicationKyvSDKManager::Open(const char16_t* printerName, const char16_t* stopEventName, uint8_t) {
    LogOpen(printerName, stopEventName, nullptr);
    bool opened = false;
    if (state_ == kStateInitialized && printerName != nullptr) {
        device_ = KyvMcl_DeviceManager_OpenDevice(printerName);
        // The order matters: the error is read only from a non-null handle, and the claim is tried
        // only on a handle without an error.
        bool claimed = device_ != nullptr && KyvMcl_DeviceManager_GetLastError(device_) == KYVMCL_ERROR_NONE &&
                       KyvMcl_DeviceManager_ClaimDevice(device_) != 0;
        opened = claimed;
        if (claimed && stopEventName != nullptr) {
            stopEvent_ = CreateNamedStopEvent(stopEventName, kDeviceCommunicationEventPrefix);
            opened =
                stopEvent_ != nullptr && KyvMcl_DeviceManager_SetStopEventHandleArray(device_, &stopEvent_, 1) != 0;
        }
        // Undoes just what was reached. If the claim worked but the stop event could not be made,
        // the printer is released and then dropped; without a claim there is only the drop. The
        // state stays initialized, so Open can be tried again.
        if (!opened) {
            if (claimed) {
                KyvMcl_DeviceManager_ReleaseDevice(device_);
            }
            DropSession();
        } else {
            state_ = kStateOpen;
        }
    }
    LogOpen(printerName, stopEventName, ComponentLog::Outcome(opened));
    return opened;
}

bool DeviceCommunicationKyvSDKManager::Close() {
    log_.Step(kLevelInfo, u"Close");
    if (state_ != kStateOpen) {
        log_.Step(kLevelInfo, u"Close", kFail);
        return false;
    }
    // The release needs the live handle, so its result is kept before DropSession. A failed
    // release still ends the session here and is only reported.
    bool released = KyvMcl_DeviceManager_ReleaseDevice(device_) != 0;
    DropSession();
    state_ = kStateInitialized;
    log_.Step(kLevelInfo, u"Close", kPass);
    if (!released) {
        log_.Step(kLevelInfo, u"Close", kFail);
    }
    return released;
}

bool DeviceCommunicationKyvSDKManager::SendCommand(const char* command, int commandLength, char* answer, int capacity,
                                                   int* answerLength) {
    log_.Step(kLevelInfo, u"SendCommand");
    bool sent = state_ == kStateOpen && KyvMcl_DeviceManager_SendCommand(device_, command, commandLength, answer,
                                                                         capacity, answerLength, timeoutMs_) != 0;
    log_.Step(kLevelInfo, u"SendCommand", ComponentLog::Outcome(sent));
    return sent;
}

bool DeviceCommunicationKyvSDKManager::GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) {
    log_.Step(kLevelInfo, u"GetRawStatus");
    bool read = false;
    if (state_ >= kStateInitialized && printerName != nullptr) {
        KyvMclDeviceHandle device = KyvMcl_DeviceManager_OpenDevice(printerName);
        if (device != nullptr && KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_NONE) {
            read = KyvMcl_DeviceStatus_GetRawPrinterStatus(device, buffer, size) != 0;
        }
        KyvMcl_DeviceManager_CloseDevice(device);
    }
    log_.Step(kLevelInfo, u"GetRawStatus", ComponentLog::Outcome(read));
    return read;
}

int DeviceCommunicationKyvSDKManager::GetRawStatusBufferSize() {
    return KyvMcl_DeviceStatus_GetRawPrinterStatusBufferSize();
}

} // namespace coreservices
