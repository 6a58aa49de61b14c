#pragma once
// One device handle of the C interface: the printer's context, its low device manager and the
// IKyvMclInterface it hands out. Carries out each C operation: checks the device state, runs the printer
// side, sets the last error and the new state, and logs the failure once with the printer's name.
//
// Made by KyvMcl_DeviceManager_OpenDevice and destroyed by KyvMcl_DeviceManager_CloseDevice. One thread at
// a time; stop events may be signalled from anywhere. Operations block for at most their exchanges'
// time-outs. Nothing throws out of the operations.
#include "Constants.h"
#include "DeviceContext.h"
#include "LowDeviceManager.h"

#include "printerstatus/RawStatus.h"

#include <memory>

class IKyvMclInterface;

namespace KyvMclInternal {

class KyvMclInterface;

class DeviceSupervisor {
public:
    // Builds the device for the printer name (state 3) and initializes its low layer; the automatic session
    // comes from the calling thread. May throw std::bad_alloc. Counted in the process's allocations.
    explicit DeviceSupervisor(const char16_t* printerName);
    // Closes a link still open (also for a claimed device whose close was refused: the link would else be
    // lost to everybody).
    ~DeviceSupervisor();
    DeviceSupervisor(const DeviceSupervisor&) = delete;
    DeviceSupervisor& operator=(const DeviceSupervisor&) = delete;

    // Opens the printer link when the construction left no error: state 3 -> 0, else error 2 or 8.
    void Open();
    // State 0 or 2 -> 3 (link closed); state 1 refused with error 2. A device that lost its link while claimed
    // (state 2 after a claim) first frees the session and the claim as a release does, if the printer still
    // shows them as this device's.
    void Close();

    // Claim under session (3 to 65535), forced or not; *printerSession (may be null) the printer's session
    // before it. True on success (state 1).
    bool Claim(const char16_t* operation, int session, bool force, int* printerSession);
    bool Release();
    bool Reset();
    bool SendCommand(const char* command, int length, char* answer, int answerSize, int* answerLength, int timeoutMs);

    // The status of a claimed device (state 1, claim shown by the printer) into *raw. False with the last
    // error set otherwise.
    bool ReadClaimedStatus(const char16_t* operation, printerstatus::RawStatus* raw);
    // The raw status in any state without the claim test; size must be 32.
    bool ReadRawStatus(unsigned char* buffer, int size);

    // False for a count outside 0 to kMaxStopEvents or a null array with a count.
    bool SetStopEvents(KyvMclEventHandle* events, int count);

    int State() const { return context_.deviceState; }
    int LastError() const { return context_.lastError; }
    int AutoSession() const { return context_.autoSession; }
    IKyvMclInterface* Interface() const;

private:
    // Sets the last error; the errors that mean the printer link or the claim is gone make the state 2.
    void FailWith(int error, bool communicationLost);
    // The release of Close in state 2 when this device's claim may still be on the printer; a failure is only
    // logged (the close goes on).
    void ReleaseLostClaim();

    DeviceContext context_;
    LowDeviceManager lowDevice_;
    std::unique_ptr<KyvMclInterface> interface_;
};

} // namespace KyvMclInternal
