#include "DeviceCommunicationKyvSDKManager.h"

#include "PrinterIdLookup.h"
#include "ServiceLog.h"

#include "platform/Event.h"
#include "platform/Text.h"

namespace coreservices {

namespace {

constexpr int kStateInitialized = 1;
constexpr int kStateOpen = 2;

const char16_t* Text(const char16_t* text) { return text != nullptr ? text : u""; }

} // namespace

DeviceCommunicationKyvSDKManager::DeviceCommunicationKyvSDKManager(quillonUI1::ILogger* logger) : logger_(logger) {
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Creating] {%s}", kLevelInfo,
            u"DeviceCommunicationKyvSDKManager::DeviceCommunicationKyvSDKManager");
}

DeviceCommunicationKyvSDKManager::~DeviceCommunicationKyvSDKManager() {
    if (state_ == kStateOpen) {
        Close();
    }
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Destructing] {%s}", kLevelInfo,
            u"DeviceCommunicationKyvSDKManager::~DeviceCommunicationKyvSDKManager");
}

bool DeviceCommunicationKyvSDKManager::Initialize() {
    const char16_t* method = u"DeviceCommunicationKyvSDKManager::Initialize";
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Initialize] {%s}", kLevelInfo, method);
    if (state_ < kStateInitialized) {
        state_ = kStateInitialized;
    }
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Initialize] [pass] {%s}", kLevelInfo, method);
    return true;
}

void DeviceCommunicationKyvSDKManager::DropSession() {
    KyvMcl_DeviceManager_CloseDevice(device_);
    device_ = nullptr;
    CloseNamedEvent(static_cast<platform::Event*>(stopEvent_));
    stopEvent_ = nullptr;
}

bool DeviceCommunicationKyvSDKManager::Open(const char16_t* printerName, const char16_t* stopEventName, uint8_t) {
    const char16_t* method = u"DeviceCommunicationKyvSDKManager::Open";
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Open] [device: %s] [stopevent: %s] {%s}", kLevelInfo,
            method, Text(printerName), Text(stopEventName));
    bool opened = false;
    if (state_ == kStateInitialized && printerName != nullptr) {
        device_ = KyvMcl_DeviceManager_OpenDevice(printerName);
        bool claimed = device_ != nullptr && KyvMcl_DeviceManager_GetLastError(device_) == KYVMCL_ERROR_NONE &&
                       KyvMcl_DeviceManager_ClaimDevice(device_) != 0;
        opened = claimed;
        if (claimed && stopEventName != nullptr) {
            stopEvent_ = CreateNamedStopEvent(stopEventName, kDeviceCommunicationEventPrefix);
            opened = stopEvent_ != nullptr && KyvMcl_DeviceManager_SetStopEventHandleArray(device_, &stopEvent_, 1) != 0;
        }
        if (!opened) {
            if (claimed) {
                KyvMcl_DeviceManager_ReleaseDevice(device_);
            }
            DropSession();
        } else {
            state_ = kStateOpen;
        }
    }
    LogLine(logger_,
            opened ? u"[%s] [DeviceCommunicationKyvSDKManager] [Open] [device: %s] [stopevent: %s] [pass] {%s}"
                   : u"[%s] [DeviceCommunicationKyvSDKManager] [Open] [device: %s] [stopevent: %s] [fail] {%s}",
            kLevelInfo, method, Text(printerName), Text(stopEventName));
    return opened;
}

bool DeviceCommunicationKyvSDKManager::Close() {
    const char16_t* method = u"DeviceCommunicationKyvSDKManager::Close";
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Close] {%s}", kLevelInfo, method);
    if (state_ != kStateOpen) {
        LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Close] [fail] {%s}", kLevelInfo, method);
        return false;
    }
    bool released = KyvMcl_DeviceManager_ReleaseDevice(device_) != 0;
    DropSession();
    state_ = kStateInitialized;
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Close] [pass] {%s}", kLevelInfo, method);
    if (!released) {
        LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [Close] [fail] {%s}", kLevelInfo, method);
    }
    return released;
}

bool DeviceCommunicationKyvSDKManager::SendCommand(const char* command, int commandLength, char* answer, int capacity,
                                                   int* answerLength) {
    const char16_t* method = u"DeviceCommunicationKyvSDKManager::SendCommand";
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [SendCommand] {%s}", kLevelInfo, method);
    bool sent = state_ == kStateOpen && KyvMcl_DeviceManager_SendCommand(device_, command, commandLength, answer,
                                                                         capacity, answerLength, timeoutMs_) != 0;
    LogLine(logger_,
            sent ? u"[%s] [DeviceCommunicationKyvSDKManager] [SendCommand] [pass] {%s}"
                 : u"[%s] [DeviceCommunicationKyvSDKManager] [SendCommand] [fail] {%s}",
            kLevelInfo, method);
    return sent;
}

bool DeviceCommunicationKyvSDKManager::GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) {
    const char16_t* method = u"DeviceCommunicationKyvSDKManager::GetRawStatus";
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [GetRawStatus] {%s}", kLevelInfo, method);
    bool read = false;
    if (state_ >= kStateInitialized && printerName != nullptr) {
        KyvMclDeviceHandle device = KyvMcl_DeviceManager_OpenDevice(printerName);
        if (device != nullptr && KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_NONE) {
            read = KyvMcl_DeviceStatus_GetRawPrinterStatus(device, buffer, size) != 0;
        }
        KyvMcl_DeviceManager_CloseDevice(device);
    }
    LogLine(logger_,
            read ? u"[%s] [DeviceCommunicationKyvSDKManager] [GetRawStatus] [pass] {%s}"
                 : u"[%s] [DeviceCommunicationKyvSDKManager] [GetRawStatus] [fail] {%s}",
            kLevelInfo, method);
    return read;
}

int DeviceCommunicationKyvSDKManager::GetRawStatusBufferSize() { return KyvMcl_DeviceStatus_GetRawPrinterStatusBufferSize(); }

void DeviceCommunicationKyvSDKManager::SetCommandTimeout(int timeoutMs) {
    timeoutMs_ = timeoutMs;
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [%d] {%s}", kLevelInfo,
            u"DeviceCommunicationKyvSDKManager::SetCommandTimeout", timeoutMs);
}

int DeviceCommunicationKyvSDKManager::GetCommandTimeout() {
    LogLine(logger_, u"[%s] [DeviceCommunicationKyvSDKManager] [GetCommandTimeout] [%d] {%s}", kLevelInfo,
            u"DeviceCommunicationKyvSDKManager::GetCommandTimeout", timeoutMs_);
    return timeoutMs_;
}

} // namespace coreservices
