#pragma once
// Running programs: fork/exec with an argument vector (never a shell), Windows command-line splitting, and the
// "shell execute" of documents, addresses and programs. Every program the platform starts is started here.
//
// Every descriptor of the caller is closed in the started program (whether or not it was opened close-on-exec),
// except standard input, output and error and the ones handed on (inheritedDescriptors); blocked signals are
// unblocked and ignored ones restored to default. The program runs with the caller's user and groups.
#include "platform/ProcessHandle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
    // Working folder of the program; empty: the caller's. A folder that does not exist fails with
    // kErrorDirectory (267).
    std::string workingFolder;
    // Variables set in the program's environment on top of the caller's (a value replaces an inherited one).
    std::map<std::string, std::string> environment;
    // Detached: the program runs in its own session, with standard input, output and error on /dev/null
    // (unless outputFile is given), and is not a child of the caller (it leaves no zombie and survives the
    // caller). Its exit code cannot be collected: Wait reports kExitCodeUnknown.
    bool detached = false;
    // When not empty, standard output and error are appended to this file (created 0660 when missing).
    std::string outputFile;
    // Descriptors of the caller that become the program's standard input, output and error; -1: as above
    // (the caller's own, /dev/null when detached, outputFile for output and error). They stay the caller's.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // Descriptors of the caller handed on to the program under other numbers: target (3 to 9) -> the caller's
    // descriptor. They stay the caller's.
    std::map<int, int> inheritedDescriptors;
    // The program leads a process group of its own (its pid), so that a signal to the group reaches what it
    // starts in turn.
    bool ownProcessGroup = false;
    // The program's file-mode creation mask (umask); -1 keeps the caller's.
    int fileMask = -1;
};

// Why a start failed. error is what Start reports; systemError the errno behind it (0 when none);
// programRefused: the program itself could not be run (none of that name, not executable, its exec failed),
// as opposed to the system lacking what a start needs; pid the process that was made for it (-1 none).
struct ProcessStartFailure {
    uint32_t error = 0;
    int systemError = 0;
    bool programRefused = false;
    int pid = -1;
};

enum class WaitResult { Exited, StillRunning, Failed };

// Exit code reported for a detached program, whose status belongs to the system once it ends.
constexpr int kExitCodeUnknown = -1;

// A started program. Not copyable. Wait, IsRunning, Terminate and Kill may be called from different threads
// (one thread may wait while another kills). Destroying the object neither stops nor waits for the program;
// a non-detached program whose end was never collected stays a zombie until the caller ends, so start a
// program that nobody waits for detached.
class Process {
public:
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts argv[0] with argv as its argument vector. argv[0] without "/" is looked up in PATH. Returns null
    // on failure with *error: kErrorInvalidParameter (empty argv), kErrorFileNotFound (no such program),
    // kErrorAccessDenied (not executable), kErrorBadExeFormat (not a program), kErrorDirectory (bad working
    // folder), kErrorNotEnoughMemory or kErrorGenFailure. The program has been exec'd when this returns.
    static std::unique_ptr<Process> Start(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                                          uint32_t* error = nullptr);
    // The same, with the whole failure in *failure (which may be null).
    static std::unique_ptr<Process> Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                                          ProcessStartFailure* failure);

    int Pid() const { return pid_; }
    bool IsDetached() const { return detached_; }

    // Waits up to timeoutMs (kInfinite: no limit) for the program to end. Exited: *exitCode holds its exit
    // status, 128 + the signal number when a signal ended it, or kExitCodeUnknown for a detached program.
    // StillRunning after the time-out. Blocks the calling thread only.
    WaitResult Wait(uint32_t timeoutMs, int* exitCode = nullptr);

    // True while the program runs (does not block).
    bool IsRunning();

    // The signal that ended the program, once Wait has seen its end; 0 when it exited by itself (or is detached).
    int EndSignal();

    // Asks the program to end (SIGTERM) / ends it at once (SIGKILL). False when it has already ended.
    bool Terminate();
    bool Kill();

private:
    Process() = default;
    static std::unique_ptr<Process> Started(int pid, bool detached);
    bool SendSignal(int signal);
    bool CollectEnd();

    int pid_ = -1;
    ProcessHandle handle_;
    bool detached_ = false;
    class State;
    std::unique_ptr<State> state_;
};

// Splits a Windows command line as the designed platform's C runtime does:
// - the program name (first token) ends at the first blank or tab outside quotes; quotes in it only group,
//   backslashes are taken literally;
// - in the other arguments 2n backslashes before a quote give n backslashes and the quote groups, 2n+1
//   backslashes before a quote give n backslashes and a literal quote, backslashes before anything else are
//   literal, and inside a quoted part a doubled quote "" gives one literal quote and the part continues.
// Leading blanks are skipped. An empty line gives no arguments; "" gives an empty argument.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

// The argument rules alone (every token follows the argument rules), for a parameters text without a program.
std::vector<std::string> SplitWindowsArguments(const std::string& arguments);

// The full path of a program: a name with "/" as it stands when it is an executable file, else the first
// executable file of that name in PATH. "" when there is none.
std::string FindProgram(const std::string& name);

// What the designed platform's shell does with a verb and a file:
// - verb "runas" succeeds only for an administrator (platform::IsAdministrator()); anyone else gets
//   kErrorCancelled (1223), as when the user refuses the elevation prompt;
// - verbs "", "open" and "runas" open; another verb fails with kErrorNoAssociation (1155);
// - a URL ("scheme:...", the scheme at least two characters) is handed to xdg-open as one argument;
// - "cmd.exe" (or "cmd") with parameters "/C command" or "/K command" runs the command without a shell:
//   "start [\"title\"] target [arguments]" opens the target as below (the target is one argument, so "&" in
//   an address stays part of it); any other command is split as a Windows command line and run as a program
//   (unquoted & | < > are refused with kErrorNotSupported rather than given to a shell);
// - a file that names a program ("X.exe" is the program X beside the program, then PATH) is started with the
//   parameters split by the Windows argument rules; any other existing file or folder goes to xdg-open;
// - a missing target fails with kErrorFileNotFound (2); a missing xdg-open fails with kErrorNoAssociation and a
//   debug line that says so.
// folder is the working folder ("" for the caller's). Everything is started detached (no zombie; the exit
// code is not collected, as the callers do not read it); when started is given it receives the handle, which
// the caller may wait on. Returns kErrorSuccess (0) or the error, also left in GetLastError().
uint32_t ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                      const std::string& folder, std::unique_ptr<Process>* started = nullptr);

} // namespace platform
