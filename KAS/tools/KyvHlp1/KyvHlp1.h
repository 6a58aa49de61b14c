#pragma once
// KyvHlp1 COMMAND [ARGUMENT ...]: one installation step on the local machine per run; nothing is printed but
// the usage (for "--help", and for a command line that is none of the commands), the exit code is the result.
//
//   1 MONITOR FILE                deletes the port monitor, then the file of that plain name in the system
//                                 folder: 0 deleted (also when the file was missing), 1 not (the file stays;
//                                 also for a name with "/", "\" or ".." or a path over 512 characters)
//   2 MONITOR DLL                 deletes the port monitor if it is there and adds it again with the DLL
//                                 name: 0 added, 1 not
//   3 DRIVER                      deletes the printer driver from the local spooler: 0 deleted, 1 not
//   4                             copies the generic driver core files ("stdnames.gpd", "unidrv.dll",
//                                 "unidrv.hlp", "unidrvui.dll", "unires.dll") from HKLM
//                                 "SOFTWARE\Microsoft\Windows\CurrentVersion\Setup" "DriverCachePath"
//                                 + "/i386/" into the printer-driver directory: 0 copied, 1 not; with one
//                                 missing it extracts them from "sp3.cab" there through "Cabinet.dll"
//                                 (read-only members stay read-only, members keep their times)
//   5 PATTERN PART                removes the devices matching the instance-id pattern ("@...") that are not
//                                 plugged in, with the USB printer instances of their container whose id holds
//                                 PART (case-sensitive); a device whose container has another USB printer
//                                 instance is kept, and a hardware-id pattern removes nothing; a pattern
//                                 of one instance id without "*" removes it when it has no device node.
//                                 Devices go through the setup functions' device sets and the class
//                                 installer's DIF_REMOVE. 0 done, 1 the devices cannot be listed
//   6 PART INF                    updates the driver of the USB printer device instances whose id holds PART
//                                 (case-sensitive) with the INF's best compatible driver (its package becomes
//                                 the driver of that device through NEWDEV "InstallSelectedDriver"); one
//                                 without a device node (not plugged in) gets the reinstall configuration
//                                 flag (0x20) instead. The exit code is UpdateExitCode() of the first
//                                 failure, or of success
//   7 PART IGNORED PREFIX         0 when a USB printer device instance ("@USBPRINT\*\*") holds PART
//                                 (case-sensitive), else 1 when a printer whose driver name begins with
//                                 PREFIX uses a port whose name begins with "USB", else 0; 2 when the
//                                 printers cannot be listed
//   8 INF DRIVER                  installs the printer driver of that name from the driver package of the INF
//                                 ("Winspool.drv" "InstallPrinterDriverFromPackageW"): 1 installed, 0 not
//   9 INF DRIVER MONITOR DATAFILE DEP1 DEP2 DEP3 N DEP...(N)
//                                 adds a driver of the generic driver family with the values its INF
//                                 declares: 1 added, 0 not (also for N < 1 or an unreadable INF)
//
// A command whose argument count does not match (for 9: other than 9 + N), and an unknown command, does nothing
// and ends with 255.
// Command 9 fails (0) when its dependent-file list would exceed 2048 characters; nothing is cut.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kyvhlp1 {

constexpr int kExitBadCommandLine = 255;

// True when the arguments are one of the commands above with its count of arguments (RunKyvHlp1 ends with
// kExitBadCommandLine for any other); the usage text that the program prints for "--help" (standard output,
// exit code 0) and, on standard error, for any other command line.
bool IsKyvHlp1CommandLine(const std::vector<std::string>& args);
const char* KyvHlp1Usage();

// Device identifier patterns: a leading "@" compares the instance id, otherwise the hardware and compatible
// ids (any of them). After it a leading "'" makes the rest literal; otherwise "*" stands for any run of
// characters. Letter case is ignored.
bool MatchesIdPattern(const std::string& pattern, const std::string& id);
bool MatchesDevicePattern(const std::string& pattern, const std::string& instanceId,
                          const std::vector<std::string>& hardwareAndCompatibleIds);

// Installs the INF's best compatible driver on one device (instance id) through a device set, the class
// installer's DIF_SELECTBESTCOMPATDRV and the system folder's "NEWDEV.DLL" "InstallSelectedDriver": 87 for an
// INF path of 260 characters or more, 122 when the "NEWDEV.DLL" path exceeds 260 characters, else the
// failing call's error (2 an INF that cannot be read, 0xE0000228 no model of the INF fits the device's
// hardware or compatible ids, the driver store's result). *needRestart: whether a restart must complete it.
uint32_t UpdateDeviceDriver(const std::string& instanceId, const std::string& infPath, bool* needRestart);
using DeviceDriverUpdater = std::function<uint32_t(const std::string&, const std::string&, bool*)>;

// Command 6's exit code for an update result (0, 1 restart needed, 3 to 28 by the result, 2 any other).
int UpdateExitCode(uint32_t result, bool needRestart);

// Runs one command line (the arguments without the program name). Never throws.
int RunKyvHlp1(const std::vector<std::string>& args, const DeviceDriverUpdater& updater = UpdateDeviceDriver);

} // namespace kyvhlp1
