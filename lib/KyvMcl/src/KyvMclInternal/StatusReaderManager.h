#pragma once
// The status reader of a device: reads the printer's status through the device's LowComManager, at most once
// every kStatusSpacingMs, and keeps the last status and the current one (the statuses that come with command
// replies are stored here too, so they count for the spacing).
//
// Owned by the device's LowDeviceManager; one thread at a time, no lock.
#include "DeviceContext.h"
#include "LowComManager.h"

#include "DeviceStatus.h"

#include <cstdint>
#include <memory>

namespace KyvMclInternal {

class StatusReaderManager {
public:
    // com must outlive the reader. Allocates the two status records (and counts them).
    explicit StatusReaderManager(const LowComManager* com);
    ~StatusReaderManager();
    StatusReaderManager(const StatusReaderManager&) = delete;
    StatusReaderManager& operator=(const StatusReaderManager&) = delete;

    // False when already initialized.
    bool Initialize();
    bool IsInitialized() const { return initialized_; }

    // One status reading into *out. Not forced: the last status is taken when it is at most kStatusSpacingMs
    // old. Forced (or older): when the last stored status is younger than kStatusSpacingMs, first waits for the
    // rest of that time (ended at once, as a failure, by a stop event of the device), then reads the printer
    // with at most timeoutMs. The reading becomes the current and the last status whatever its outcome; a valid
    // one is logged with its 32 bytes. True when the printer link gave a status (check out->valid).
    bool GetDeviceStatus(const DeviceContext& context, bool force, uint32_t timeoutMs, DeviceStatus* out);

    // Stores the status of a command exchange as the last and the current status, valid or not, and logs it.
    void SetDeviceStatus(const DeviceStatus& status);

    const DeviceStatus& LastStatus() const { return *last_; }

private:
    // Waits out the spacing after the last stored status; false when a stop event ended the wait.
    bool WaitForSpacing(const DeviceContext& context) const;
    void LogStatus(const char16_t* what, const DeviceStatus& status) const;

    bool initialized_ = false;
    const LowComManager* com_;
    std::unique_ptr<DeviceStatus> last_;
    std::unique_ptr<DeviceStatus> current_;
};

} // namespace KyvMclInternal
