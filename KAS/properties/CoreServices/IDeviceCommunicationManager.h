#pragma once
// The printer connection of the plug-in's services: a session on a named printer, its commands and their
// answers, and the printer's raw status. Made by CreateDeviceCommunicationManager with the key "kyvsdk"
// (directly through the device manager library) or "quillon" (through the centre service's broker pipe).
//
// Calling order: create, Initialize, Open, optionally SetCommandTimeout, any number of SendCommand, Close,
// delete. GetRawStatus needs only Initialize. One thread at a time uses a manager; nothing throws.
#include <cstdint>
#include <memory>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class IDeviceCommunicationManager {
public:
    // Closes an open session.
    virtual ~IDeviceCommunicationManager() = default;

    // Moves a new manager to initialized; true (also when it was already).
    virtual bool Initialize() = 0;

    // Opens a session on the printer (its spooler name). stopEventName (may be null) names an event another
    // process can set to abort the session's waits; requestFlag 1 asks the centre service to serve the
    // session inside a printer session of its own. False unless initialized and not open.
    virtual bool Open(const char16_t* printerName, const char16_t* stopEventName, uint8_t requestFlag) = 0;

    // Ends the session; the manager is initialized again (also when the printer side did not confirm, which
    // the result reports as false). False when not open.
    virtual bool Close() = 0;

    // Sends one command as framed by the caller (ESC, text, CR) and reads the answer into answer (capacity
    // bytes); *answerLength is the length of the answer the printer gave. False when not open or the
    // exchange failed.
    virtual bool SendCommand(const char* command, int commandLength, char* answer, int capacity, int* answerLength) = 0;

    // Reads the named printer's raw status into buffer (size bytes; 32 are needed) without the session.
    virtual bool GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) = 0;
    virtual int GetRawStatusBufferSize() = 0;

    // The time-out of each command's answer, 30000 ms after construction.
    virtual void SetCommandTimeout(int timeoutMs) = 0;
    virtual int GetCommandTimeout() = 0;
};

// A new manager for the caller for the key compared in lower case ("kyvsdk", "quillon"), null for any
// other key. The logger is borrowed and may be null.
std::unique_ptr<IDeviceCommunicationManager> CreateDeviceCommunicationManager(quillonUI1::ILogger* logger,
                                                                              const char16_t* key);

} // namespace coreservices
