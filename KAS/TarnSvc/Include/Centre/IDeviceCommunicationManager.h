#pragma once
// Printer access through the centre service: the service never opens a printer link itself; it sends printer
// commands, status readings and supervision switches to the centre service's broker pipe of the printer
// ("\\.\pipe\ExtCom" + the printer's ID), which owns the links.
//
// Every operation returns an int code: 0 success, 1 a failure on this side (wrong state, printer without a
// valid ID, broker pipe that cannot be opened, a record not written or read whole), otherwise the centre's
// error code (10 session held by another client, 11 printer not supervised, 12 no status, 13 session lost).
// All calls block (pipe waits, the centre's own command time-out). One manager serves one user on one thread;
// it holds no lock and no handle between calls.
#include <cstdint>
#include <memory>
#include <string>

namespace Tarn {

// The one kind of printer access the service has.
constexpr const char* kDeviceCommunicationKind = "quillon";

class IDeviceCommunicationManager {
public:
    virtual ~IDeviceCommunicationManager() = default;

    // Makes a created manager ready (state 1); always true.
    virtual bool Initialize() = 0;
    // Opens a broker session on the printer; sessionFlag asks the centre to reserve the printer's communication
    // session for this client. clientEventSuffix may be null. Only when ready and not open (else 1).
    virtual int Open(const std::u16string& printerName, const char16_t* clientEventSuffix, bool sessionFlag) = 0;
    // Ends the session (only when open, else 1); afterwards the manager is ready again whatever the answer.
    virtual int Close() = 0;
    // Sends the command bytes and reads the printer's answer into answer (at most answerSize bytes);
    // *answerLength receives the bytes copied. Only when open. A command without both an ESC and a CR byte is
    // not sent: success with an empty answer.
    virtual int SendCommand(const uint8_t* command, uint32_t length, uint8_t* answer, uint32_t answerSize,
                            uint32_t* answerLength) = 0;
    // The printer's latest raw status (GetRawStatusSize bytes into status, which must hold them) and its
    // current session ID (-1 when the reading carries none). Ready or open; needs no session.
    virtual int GetRawStatus(const std::u16string& printerName, uint8_t* status, uint32_t statusSize,
                             int32_t* sessionWord) = 0;
    // 32.
    virtual int GetRawStatusSize() const = 0;
    // The command time-out sent with the following requests, in ms (30000 at construction).
    virtual void SetCommandTimeout(int milliseconds) = 0;
    virtual int GetCommandTimeout() const = 0;
    // Switches the centre's supervision of the printer on or off. Ready or open; needs no session.
    virtual int SetSupervision(const std::u16string& printerName, bool enable) = 0;

    // A new manager of the kind (kDeviceCommunicationKind, compared exactly), or null for any other kind.
    static std::unique_ptr<IDeviceCommunicationManager> Create(const std::string& kind);
};

} // namespace Tarn
