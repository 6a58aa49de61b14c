#pragma once
// Everything one device handle knows about its printer: the name it was opened with, the printer link, the
// stop events, the device state, the last error and the sessions. A plain record owned by the handle's
// DeviceSupervisor; the handle is used by one thread at a time, so it holds no lock.
#include "Constants.h"
#include "KyvMcl.h"
#include "portmem.h"

#include <cstdint>
#include <string>

namespace KyvMclInternal {

class DeviceContext {
public:
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Takes the printer name (zero-terminated UTF-16; null reads as empty). A name of more than
    // kMaxPrinterNameUnits units is not taken: NameAccepted() is then false, the device never opens a link,
    // and the logs show the first kMaxPrinterNameUnits units. Reads at most kMaxPrinterNameUnits + 1 units.
    void SetName(const char16_t* name);
    bool NameAccepted() const { return nameAccepted_; }
    // The name as given (UTF-16, for log lines) and as the printer link takes it (UTF-8).
    const char16_t* WideName() const { return wideName_.c_str(); }
    const std::string& NarrowName() const { return narrowName_; }

    // The stop events as the printer link takes them.
    const TombleEvent* StopEvents() const { return stopEventCount > 0 ? stopEvents : nullptr; }
    int32_t StopEventCount() const { return stopEventCount; }

    TombleHandle link = 0;
    KyvMclEventHandle* stopEvents = nullptr; // not owned: the caller keeps the array alive
    int32_t stopEventCount = 0;
    int deviceState = kStateClosed;
    int lastError = kErrorNone;
    int currentSession = 0; // claimed by this handle; -1 after release or close
    int autoSession = 0;    // fixed at open from the opening thread
    int commandTimeoutMs = kDefaultCommandTimeoutMs;
    // This handle claimed the printer and has not freed it yet; it may still hold it when the link failed
    // after the claim (state 2), so that the close frees it.
    bool claimHeld = false;

private:
    std::u16string wideName_;
    std::string narrowName_;
    bool nameAccepted_ = false;
};

} // namespace KyvMclInternal
