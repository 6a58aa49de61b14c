#pragma once
// Real-process fixtures of the centre service for tests of several programs: an emulated printer registered
// as a spooler printer of the test's machine root, and the centre service running in the console in a program
// folder of its own. Create a kyvtest::TempMachineRoot first; these objects must not outlive it.
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillontest {
class ConsoleChild;
class ProgramFolder;
} // namespace quillontest

namespace centretest {

constexpr const char* kSuiteDriver = "Kyvern Duvo Card Printer";
// The registry key of the centre's tuning values in its sample settings file ("AppRegPath").
constexpr const char* kCentreRegPath = "Software\\Kyvern Duvo Printer\\KyvQLS";

struct PrinterOptions {
    std::string driver = kSuiteDriver;
    std::string portMonitor = "TCPMON.DLL";
    std::string portName;     // empty: "IP_" + the emulator's host
    bool bidi = true;         // the spooler's bidi attribute: the centre supervises only such printers
    std::string profile;      // emulator profile file applied over its default (empty: default)
    std::string journalFile;  // emulator journal file (empty: none)
    bool listenOn9100 = true; // the printer's own 127.x.y.z at port 9100; false: 127.0.0.1 with a free port
    std::vector<std::string> emulatorArgs; // more arguments of the emulator ("--card-station", "0=127.0.0.1:P")
};

// An emulator on a loopback address of its own, and its spooler driver, port and printer. The printer is
// removed again on destruction; the emulator is stopped.
class EmulatedPrinter {
public:
    explicit EmulatedPrinter(const std::string& name, PrinterOptions options = PrinterOptions());
    ~EmulatedPrinter();
    EmulatedPrinter(const EmulatedPrinter&) = delete;
    EmulatedPrinter& operator=(const EmulatedPrinter&) = delete;

    // False with Error() when the emulator did not start or the spooler refused a record.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    kyvemu::EmulatorProcess& Emulator() { return *emulator_; }
    kyvemu::EmulatorControl& Control() { return control_; }
    const std::string& Name() const { return name_; }
    const std::string& PortName() const { return port_; }
    std::string Address() const { return emulator_->Address(); }

    // Removes the printer from the spooler now (the destructor then leaves it).
    bool Remove();

    // Waits until the printer's journal gains nothing during one pause (the centre's own reads after a
    // client's session are over), at most `pauses` pauses; pause() is the caller's wait (an event-loop wait
    // in window tests).
    void WaitJournalQuiet(const std::function<void()>& pause, int pauses = 10);

private:
    std::string name_;
    std::string port_;
    std::string error_;
    bool registered_ = false;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator_;
    kyvemu::EmulatorControl control_;
};

// Waits up to timeoutMs for the spooler job to end (printed or in error), then a little for the printer's
// delivery to let go. True when the job ended printed; *message gets the job's message otherwise.
bool WaitJobPrinted(uint32_t jobId, const std::string& printerName, int timeoutMs, std::string* message);

// A loopback address no other EmulatedPrinter of this process has taken, spread by process id so that test
// programs running side by side do not meet: "127.a.b.c".
std::string NextLoopbackHost();

// The centre service in the console ("QuillonSvc -csl"), stopped (key press, then killed after a bound) on
// destruction.
class CentreService {
public:
    // settings: keys of "QuillonSvc.dat" replaced or added over the sample file. "AppUniqueID" gets a value of
    // its own per object unless settings name one. The status readings under the key "AppRegPath" are spaced
    // by 10 ms and the checkpoint pauses shortened unless the test stored those values first.
    explicit CentreService(const std::map<std::string, std::string>& settings = {});
    ~CentreService();
    CentreService(const CentreService&) = delete;
    CentreService& operator=(const CentreService&) = delete;

    // Lays the shipped model folders and message file beside the program (before Start); without them the
    // service runs as with a model it cannot find.
    void LinkShippedData();
    bool Start();
    // Presses a key and waits up to timeoutMs for the end; the exit code, or -1 when it had to be killed.
    int Stop(int timeoutMs = 30000);
    bool Running();
    int Pid() const;

    const std::string& UniqueId() const { return uniqueId_; }
    std::string ProgramFolder() const;
    // The debug log of the machine root (the service writes it when its debug switch is on; see
    // EnableDebugLog).
    std::string DebugLog() const;
    // Switches the service's debug log on in the registry (before Start).
    static void EnableDebugLog();

    // The printer's ID once the service stored it and the printer's broker pipe answers; "" after timeoutMs.
    std::string WaitForSupervision(const std::string& printerName, int timeoutMs = 10000);
    // True while the broker pipe of the printer ID has a listening instance (waits up to 1 s for one).
    static bool IsSupervised(const std::string& printerId);
    // True once the broker pipe of the printer ID is gone (waits up to timeoutMs).
    static bool WaitForSupervisionEnd(const std::string& printerId, int timeoutMs = 10000);
    // The stored printer ID of a spooler printer, "" when none.
    static std::string StoredPrinterId(const std::string& printerName);

    // "\\.\pipe\QUILLON_NOTIFICATION" + unique id, and "\\.\pipe\ExtCom" + printer ID.
    std::string NotificationPipe() const;
    static std::string BrokerPipe(const std::string& printerId);

private:
    std::map<std::string, std::string> settings_;
    std::string uniqueId_;
    std::unique_ptr<quillontest::ProgramFolder> folder_;
    std::unique_ptr<quillontest::ConsoleChild> child_;
};

// Action 8 of the SDK flow on its own connection to the broker pipe: 1 when the centre offers the printer to
// clients; -1 when the exchange failed.
int32_t CheckService(const std::string& pipe);

} // namespace centretest
