#pragma once
// The machine root: the one folder under which all machine state lives, shared by every program of one machine.
#include <string>

namespace platform {

// Environment variables that move the root and the program folder (tests point every process at a private root).
constexpr const char* kRootVariable = "KYVERN_ROOT";
constexpr const char* kProgramDirVariable = "KYVERN_PROGRAM_DIR";
constexpr const char* kDefaultRoot = "/var/lib/kyvern";

// The root: $KYVERN_ROOT when set and not empty, else /var/lib/kyvern. No trailing separator. Thread-safe.
std::string MachineRoot();

// Folders under the root. Each call creates the folder (mode 2770) when missing; a failure is logged to debug
// output and the path returned all the same, so the caller's own open reports the error.
std::string MachineDbPath();  // <root>/machine.db
std::string RunFolder();      // <root>/run: sockets, event table, locks, pid files; the first use in a process
                              // prepares the root (PrepareMachineRoot), so run/ is wiped after a reboot
std::string LogFolder();      // <root>/log
std::string DataFolder();     // <root>/data: the common application-data folder
std::string SpoolFolder();    // <root>/spool
std::string CertsFolder();    // <root>/certs
std::string SystemFolder();   // <root>/system: the system directory (port monitor files, "NEWDEV.DLL", ...)
std::string UserHomeFolder(); // <root>/home/<uid> of the calling user
std::string RunSubfolder(const std::string& name); // <root>/run/<name>, e.g. "pipe", "lock"

// Prepares the root: creates it and its folders and, when the boot id differs from the one recorded in run/,
// empties run/ (nothing in it survives a reboot). Called once per process before anything uses run/; cheap to
// call again. Returns false with a reason when the root cannot be created or written (errno then says why:
// EACCES for a user outside the machine's group).
bool PrepareMachineRoot(std::string* reason = nullptr);

// The program folder: $KYVERN_PROGRAM_DIR when set, else the folder of /proc/self/exe.
std::string ProgramFolder();

// A file beside the program. A name written "X.exe" means the program X, "X.dll" the plug-in or library X
// (libX.so when present, else X.so); other names are taken as they stand. Separators "\" and "/" both accepted.
std::string ProgramFile(const std::string& name);

// Creates a folder and its parents (mode 2770 and the group "kyvern" inside the root, 0775 elsewhere). True
// when it exists afterwards.
bool MakeFolders(const std::string& path);

// Gives a file that this process created under the root the group "kyvern" and mode 0660 (open() narrows the
// mode by the umask). A file of another owner is left as it is; the calls never fail the caller.
void ShareMachineFile(int fd);
void ShareMachineFile(const std::string& path);

} // namespace platform
