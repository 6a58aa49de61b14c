#pragma once
// The emulator program: loads the profile, opens the journal, starts the printer listener and the control
// channel, writes the ready file, and runs until SIGTERM, SIGINT or a "quit" request.
//
// Exit codes of the program (Run and main): 0 normal end, 1 the printer could not be started (address in
// use, control socket, journal file), 2 bad command line, 3 bad profile.
#include "EmulatorOptions.h"

#include <memory>
#include <string>

namespace kyvemu {

class ControlServer;
class DiscoveryResponder;
class EventFd;
class Journal;
class PrinterServer;
class PrinterState;
class PtyNode;
class UsbNode;

class EmulatorApp {
public:
    enum ExitCode { kExitOk = 0, kExitStartFailed = 1, kExitUsage = 2, kExitBadProfile = 3 };

    EmulatorApp();
    ~EmulatorApp();
    EmulatorApp(const EmulatorApp&) = delete;
    EmulatorApp& operator=(const EmulatorApp&) = delete;

    // Sets everything up; on failure returns the exit code and has written the reason to standard error.
    // kExitOk when the printer is listening and the ready file is written.
    int Initialize(const EmulatorOptions& options);
    // Blocks until asked to end, stops every thread, returns the exit code.
    int Run();

private:
    bool WriteReadyFile(const std::string& path, const std::string& address, std::string* error);

    std::unique_ptr<EventFd> stop_;
    std::unique_ptr<PrinterState> state_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<PrinterServer> printer_;
    std::unique_ptr<ControlServer> control_;
    std::unique_ptr<ControlServer> machineControl_; // --machine-control
    std::unique_ptr<DiscoveryResponder> discovery_;
    std::unique_ptr<UsbNode> usbNode_;
    std::unique_ptr<PtyNode> usbPty_;
    std::unique_ptr<PtyNode> usbPtyStatus_;
};

} // namespace kyvemu
