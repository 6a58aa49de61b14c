// The device manager library's C interface. Each entry point finds its device among the open ones (a null,
// closed or foreign handle gets the failure value at once), runs the operation and never lets an exception
// out.
#include "KyvMcl.h"

#include "KyvMclInternal/Constants.h"
#include "KyvMclInternal/DeviceSupervisor.h"
#include "KyvMclInternal/ProcessState.h"
#include "KyvMclInternal/StopEventHelper.h"

#include "KyvMclInternal/DeviceStatusDecoders.h"
#include "printerstatus/RawStatus.h"

#include <new>

using KyvMclInternal::DeviceSupervisor;
using KyvMclInternal::ProcessState;

namespace {

// The device behind a handle, null when the handle is not one of the open devices.
DeviceSupervisor* Device(KyvMclDeviceHandle handle) {
    // The lookup takes the bare pointer and nothing is dereferenced here, so a handle that was
    // already freed can be asked about. A null handle gives null whichever way the lookup answers.
    return ProcessState::Instance().HasDevice(handle) ? handle : nullptr;
}

// 1 when the handle is an open device and call(device) reports success, else 0 (also when the call throws).
template <typename Call> int Succeeds(KyvMclDeviceHandle handle, Call call) {
    // The lookup stands inside the try as well, so a throw from it also becomes 0. No last error
    // is set at this level: the reason for a failure is whatever the device method recorded.
    try {
        DeviceSupervisor* device = Device(handle);
        return device != nullptr && call(*device) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The status of a claimed device decoded by decoder; 2 when it cannot be read.
int Decode(KyvMclDeviceHandle handle, const char16_t* operation, int (*decoder)(const printerstatus::RawStatus&)) {
    try {
        DeviceSupervisor* device = Device(handle);
        printerstatus::RawStatus raw{};
        // The decoder runs only after a successful read, so the zero-filled raw is never decoded
        // as if it were a real status.
        if (device == nullptr || !device->ReadClaimedStatus(operation, &raw)) {
            // Outside the decoders' 0 and 1, but still nonzero: a caller that tests the result as
            // a plain yes or no would take a failed read for a yes.
            return 2;
        }
        return decoder(raw);
    } catch (...) {
        return 2;
    }
}

// Shared by the four claim calls. An automatic claim returns the session number itself, which is
// never 0 because its top bit is set: thread id 70000 (0x11170) masks to 0x1170 and gives 0x9170,
// 37232. A claim under a given session returns just 1.
int Claim(KyvMclDeviceHandle handle, const char16_t* operation, bool automatic, int session, bool force,
          int* printerSession) {
    // Set before the lookup, so an unknown handle or a throw also leaves -1 in the caller's
    // variable, not an old value.
    if (printerSession != nullptr) {
        *printerSession = -1;
    }
    try {
        DeviceSupervisor* device = Device(handle);
        if (device == nullptr) {
            return 0;
        }
        // The session argument counts only when automatic is false, and it is passed on without a
        // range check here.
        const int claimed = automatic ? device->AutoSession() : session;
        if (!device->Claim(operation, claimed, force, printerSession)) {
            return 0;
        }
        return automatic ? claimed : 1;
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

const char* KyvMcl_GetVersion(void) {
    return KyvMclInternal::kVersion;
}

const char16_t* KyvMcl_GetVersionW(void) {
    return KyvMclInternal::kVersionW;
}

KyvMclDeviceHandle KyvMcl_DeviceManager_OpenDevice(const char16_t* printerName) {
    // Declared outside the try so that the handler can reach it: null when the allocation or
    // constructor threw, which delete accepts, or a built device that could not be registered.
    DeviceSupervisor* device = nullptr;
    try {
        device = new DeviceSupervisor(printerName);
        ProcessState::Instance().AddDevice(device);
    } catch (...) {
        delete device;
        return nullptr;
    }
    // A second try, because the device is now registered and must survive a failed open. Sharing
    // the first handler would delete an object that is still listed as open.
    try {
        device->Open();
    } catch (...) {
        // The handle is returned whatever the outcome of the open; its state and last error tell it.
    }
    return device;
}

void KyvMcl_DeviceManager_CloseDevice(KyvMclDeviceHandle handle) {
    // Comes first so that the handle stops counting as open before its memory goes. An unknown
    // handle, or one closed before, returns here and is not deleted twice.
    if (!ProcessState::Instance().TakeDevice(handle)) {
        return;
    }
    // An exception from the close is swallowed so that the delete below is still reached.
    try {
        handle->Close();
    } catch (...) {
    }
    // Runs whatever the close reported, a refusal included. The pointer from
    // KyvMcl_DeviceManager_GetKyvMclInterface must not be used after this.
    delete handle;
}

int KyvMcl_DeviceManager_GetAutoSession(KyvMclDeviceHandle handle) {
    DeviceSupervisor* device = Device(handle);
    return device != nullptr ? device->AutoSession() : 0;
}

int KyvMcl_DeviceManager_ClaimDevice(KyvMclDeviceHandle handle) {
    // The 0 is only a filler, since an automatic claim ignores the session argument.
    return Claim(handle, u"ClaimDevice", true, 0, false, nullptr);
}

int KyvMcl_DeviceManager_ClaimDeviceEx(KyvMclDeviceHandle handle, int session, int* previousSession) {
    return Claim(handle, u"ClaimDeviceEx", false, session, false, previousSession);
}

int KyvMcl_DeviceManager_ForceClaimDevice(KyvMclDeviceHandle handle) {
    return Claim(handle, u"ForceClaimDevice", true, 0, true, nullptr);
}

int KyvMcl_DeviceManager_ForceClaimDeviceEx(KyvMclDeviceHandle handle, int session, int* previousSession) {
    return Claim(handle, u"ForceClaimDeviceEx", false, session, true, previousSession);
}

int KyvMcl_DeviceManager_ReleaseDevice(KyvMclDeviceHandle handle) {
    return Succeeds(handle, [](DeviceSupervisor& device) { return device.Release(); });
}

int KyvMcl_DeviceManager_ResetDevice(KyvMclDeviceHandle handle) {
    return Succeeds(handle, [](DeviceSupervisor& device) { return device.Reset(); });
}

int KyvMcl_DeviceManager_SendCommand(KyvMclDeviceHandle handle, const char* command, int commandLength, char* answer,
                                     int answerSize, int* answerLength, int timeoutMs) {
    // Capturing by reference is fine because Succeeds runs the lambda before it returns.
    return Succeeds(handle, [&](DeviceSupervisor& device) {
        return device.SendCommand(command, commandLength, answer, answerSize, answerLength, timeoutMs);
    });
}

int KyvMcl_DeviceManager_GetDeviceState(KyvMclDeviceHandle handle) {
    DeviceSupervisor* device = Device(handle);
    return device != nullptr ? device->State() : KYVMCL_STATE_CLOSED;
}

int KyvMcl_DeviceManager_SetStopEventHandleArray(KyvMclDeviceHandle handle, KyvMclEventHandle* events, int count) {
    DeviceSupervisor* device = Device(handle);
    return device != nullptr && device->SetStopEvents(events, count) ? 1 : 0;
}

int KyvMcl_DeviceManager_GetLastError(KyvMclDeviceHandle handle) {
    DeviceSupervisor* device = Device(handle);
    // Once a handle is closed only this code comes back, so the reason for a failure has to be
    // read before the close.
    return device != nullptr ? device->LastError() : KYVMCL_ERROR_NULL_HANDLE;
}

IKyvMclInterface* KyvMcl_DeviceManager_GetKyvMclInterface(KyvMclDeviceHandle handle) {
    DeviceSupervisor* device = Device(handle);
    return device != nullptr ? device->Interface() : nullptr;
}

int KyvMcl_DeviceStatus_GetPrinterStatus(KyvMclDeviceHandle handle, int* stateCode) {
    // Both results start at their failure values, so a null handle and a failed read need no
    // branch of their own.
    int code = KyvMclInternal::kStateCodeUnknown;
    int result = KyvMclInternal::kPrinterStatusReadFailed;
    try {
        DeviceSupervisor* device = Device(handle);
        printerstatus::RawStatus raw{};
        if (device != nullptr && device->ReadClaimedStatus(u"GetPrinterStatus", &raw)) {
            result = KyvMclInternal::StatusClassifyPrinterState(raw, &code);
        }
    } catch (...) {
        // Set again because the classifier may have written code before something threw; the two
        // values must agree.
        code = KyvMclInternal::kStateCodeUnknown;
        result = KyvMclInternal::kPrinterStatusReadFailed;
    }
    if (stateCode != nullptr) {
        *stateCode = code;
    }
    return result;
}

int KyvMcl_DeviceStatus_GetRawPrinterStatus(KyvMclDeviceHandle handle, unsigned char* buffer, int size) {
    // Uses ReadRawStatus, not the claimed read of the decoders below, and leaves the check of
    // buffer and size to it.
    return Succeeds(handle, [&](DeviceSupervisor& device) { return device.ReadRawStatus(buffer, size); });
}

int KyvMcl_DeviceStatus_GetRawPrinterStatusBufferSize(void) {
    return KYVMCL_RAW_STATUS_SIZE;
}

int KyvMcl_DeviceStatus_IsCoverOpened(KyvMclDeviceHandle handle) {
    // Each of these status questions makes its own ReadClaimedStatus call and nothing is kept here
    // between them, so two answers may describe different moments.
    // KyvMcl_DeviceStatus_GetRawPrinterStatus gives one picture for several bits.
    return Decode(handle, u"IsCoverOpened", KyvMclInternal::StatusIsCoverOpened);
}

int KyvMcl_DeviceStatus_IsEndOfRibbon(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsEndOfRibbon", KyvMclInternal::StatusIsEndOfRibbon);
}

int KyvMcl_DeviceStatus_IsFeederEmpty(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsFeederEmpty", KyvMclInternal::StatusIsFeederEmpty);
}

int KyvMcl_DeviceStatus_IsFlipoverOptionDetected(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsFlipoverOptionDetected", KyvMclInternal::StatusIsFlipoverOptionDetected);
}

int KyvMcl_DeviceStatus_IsMagOptionDetected(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsMagOptionDetected", KyvMclInternal::StatusIsMagOptionDetected);
}

int KyvMcl_DeviceStatus_IsRibbonDetected(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsRibbonDetected", KyvMclInternal::StatusIsRibbonDetected);
}

int KyvMcl_DeviceStatus_IsRibbonLow(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsRibbonLow", KyvMclInternal::StatusIsRibbonLow);
}

int KyvMcl_DeviceStatus_IsRibbonWellDefined(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsRibbonWellDefined", KyvMclInternal::StatusIsRibbonWellDefined);
}

int KyvMcl_DeviceStatus_IsWaitingManualDuvoEjection(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsWaitingManualDuvoEjection", KyvMclInternal::StatusIsWaitingManualDuvoEjection);
}

int KyvMcl_DeviceStatus_IsWaitingManualDuvoInsertion(KyvMclDeviceHandle handle) {
    return Decode(handle, u"IsWaitingManualDuvoInsertion", KyvMclInternal::StatusIsWaitingManualDuvoInsertion);
}

KyvMclEventHandle KyvMcl_Helper_CreateStopEventHandle(const char16_t* name) {
    // Events are made without a device; they take effect on one only through
    // KyvMcl_DeviceManager_SetStopEventHandleArray.
    return KyvMclInternal::StopEventHelper::Create(name);
}

int KyvMcl_Helper_SetStopEventHandle(KyvMclEventHandle event) {
    return KyvMclInternal::StopEventHelper::Set(event);
}

int KyvMcl_Helper_ResetStopEventHandle(KyvMclEventHandle event) {
    // The event is manual-reset, so once signalled it keeps ending the waits of every device that
    // uses it until this call.
    return KyvMclInternal::StopEventHelper::Reset(event);
}

int KyvMcl_Helper_CloseStopEventHandle(KyvMclEventHandle event) {
    // Devices keep the caller's array, not a copy, so take the event off them before closing it
    // here.
    return KyvMclInternal::StopEventHelper::Close(event);
}

} // extern "C"
