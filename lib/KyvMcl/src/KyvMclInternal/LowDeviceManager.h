#pragma once
// The printer side of a device's operations: the status checks, the claim, release and reset sequences and
// the command exchange, each answered with an error code (0 when it passed) after logging the reason of a
// failure. The device states are the DeviceSupervisor's business; this layer only talks to the printer.
//
// Owned by the device's DeviceSupervisor; one thread at a time. Every operation blocks for at most the
// time-outs of its exchanges and ends at once when a stop event of the device is signalled.
#include "DeviceContext.h"
#include "LowComManager.h"
#include "StatusReaderManager.h"

#include "DeviceStatus.h"

#include <cstdint>

namespace KyvMclInternal {

class LowDeviceManager {
public:
    // context must outlive the manager.
    explicit LowDeviceManager(DeviceContext* context);
    virtual ~LowDeviceManager();
    LowDeviceManager(const LowDeviceManager&) = delete;
    LowDeviceManager& operator=(const LowDeviceManager&) = delete;

    // Sets the context's last error: 0, or kErrorNotInitialized when already initialized.
    void Initialize();

    // Opens the printer link (kErrorDeviceNotFound when the printer cannot be opened or its name was not
    // taken); CloseLink closes it (nothing when none is open).
    int OpenLink();
    void CloseLink();

    // The status check of the status exports: two readings (kErrorNoCommunication when either fails, the
    // second kStatusSpacingMs after the first), kErrorInvalidStatus when the second is not valid, and unless
    // ignoreClaim kErrorClaimLost when it does not show the claim flag with the device's current session.
    // The second reading is left in *status.
    int ReadStatusTwice(bool ignoreClaim, DeviceStatus* status);

    // The printer side of a claim under session: reads the status (the printer's session goes to
    // *printerSession, -1 before), refuses a claimed printer unless forced, sends "Pcla;1" and the session.
    int Claim(const char16_t* operation, int session, bool force, int* printerSession);
    // Checks the claim is still this device's, frees the session and the claim.
    int Release();
    // Reopens the link, sends "Scs", frees the session and the claim.
    int Reset();
    // Checks the claim, then exchanges the caller's command (answer buffer of at least kMinAnswerSize bytes).
    int SendCommand(const char* command, int length, char* answer, int answerSize, int* answerLength, int timeoutMs);

private:
    // One status reading with the error codes of the claim, release and command checks; reason texts are
    // logged for operation.
    int ReadStatusOnce(const char16_t* operation, bool checkClaim, uint32_t timeoutMs, DeviceStatus* status);
    // One of the library's own commands, whose reply must be "OK": kErrorNoCommunication with the reason
    // noCommunication when no reply came, kErrorBadAnswer with badAnswer for another reply. The status of the
    // exchange is stored in the status reader.
    int SendOwnCommand(const char16_t* operation, const char* command, uint32_t timeoutMs,
                       const char16_t* noCommunication, const char16_t* badAnswer);
    int SendSessionCommand(const char16_t* operation, int session, uint32_t timeoutMs, const char16_t* noCommunication,
                           const char16_t* badAnswer);
    bool ShowsOwnClaim(const DeviceStatus& status) const;
    int Fail(const char16_t* operation, int error, const char16_t* reason) const;
    // The command time-out of the device, at least kSessionCommandTimeoutMs.
    uint32_t ReleaseTimeoutMs() const;

    bool initialized_ = false;
    DeviceContext* context_;
    LowComManager com_;
    StatusReaderManager reader_;
};

} // namespace KyvMclInternal
