#pragma once
// What the centre window asks the system: the centre service's state, the user's rights, registry values,
// a printer's identifier and port, the driver-type names, and the command templates of the application
// lists with the programs they name. No state, no locks, nothing logged; failures show in the result only.
// Called on the GUI thread; ExpandCommandTemplate and RunShellCommand also from the window's pool tasks.
#include "platform/Registry.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class QWidget;

namespace quillonUI1 {

// The service is in any state but stopped or stop pending; false when it is not installed.
bool IsServiceRunning(const QString& serviceName);
// The service is installed with the service control and its state can be read.
bool IsServiceInstalled(const QString& serviceName);
// Starts a stopped (or stopping) service and waits until it runs; true when it reached running.
bool StartServiceAndWait(const QString& serviceName);
// Stops the service and waits (at most 30 s) until it is stopped; true when it is.
bool StopServiceAndWait(const QString& serviceName);

// The calling process has administrator rights (KYVERN_AS_USER=1 makes it count as an ordinary user).
bool IsUserAdministrator();
// The system is older than version 6 or its version cannot be read.
bool IsBeforeVista();
// "EnableLUA" of the system policies; 0 when missing.
uint32_t IsUacEnabled();
// Commands that need administrator rights are enabled: always under user account control, else only for
// an administrator.
bool AdministratorCommandsEnabled();

// A DWORD value (64-bit view); true and *value when a value of at most four bytes was read, else *value is
// left untouched.
bool QueryRegistryDword(platform::registry::Root root, const QString& path, const QString& name, uint32_t* value);
// "DisplayVersion" under HKEY_LOCAL_MACHINE\path (at most 512 bytes), up to its first NUL; empty when missing.
QString ReadDisplayVersion(const QString& path);

// The printer's "PrinterID" of "DsUser": true only when it is 40 characters and its terminator (82 bytes).
constexpr size_t kPrinterIdChars = 41;
bool ReadPrinterID(const QString& printerName, char16_t (&printerId)[kPrinterIdChars]);
// The printer's port name; empty when the printer cannot be read or the name does not fit the capacity
// (terminator included).
QString GetPrinterPortName(const QString& printerName, size_t capacity = 512);

// The name of a driver type in the data file, else the text of the fallback key, else empty.
QString LookupDriverTypeText(int driverType, const QString& dataFilePath, const QString& fallbackKey);

// The template with "%REP_APP%", "%NEW_LINE%", "%LANGUE%", "%ID_IMPR%", "%NOM_IMPR%", "%ID_NOTIF%",
// "%ID_BTN1%", "%ID_BTN2%" and "%ID_BTN3%" replaced in this order (case-sensitive); a button ID "-1" gives
// nothing.
QString ExpandCommandTemplate(const QString& commandTemplate, const QString& appDir, const QString& language,
                              const QString& printerId, const QString& printerName, const QString& notificationId,
                              const QString& button1, const QString& button2, const QString& button3);

// Opens file with the verb (empty: the default) and the parameters (split by the Windows argument rules);
// with wait set, waits up to waitMs for the started program. True when it was started. The owner window and
// show command have no meaning on this platform and are accepted for the callers' sake.
bool RunShellCommand(QWidget* owner, const QString& verb, const QString& file, const QString& parameters,
                     const QString& folder, int showCommand, bool wait, uint32_t waitMs);

// Starts the program (a name "X.exe" is the program X beside this one, else a path or a name in PATH) with the
// parameters split by the Windows argument rules, and waits up to waitMs for its end. True when it ended in
// that time with exit code 0; a program still running then is ended.
bool RunProgramAndWait(const QString& file, const QString& parameters, uint32_t waitMs);

} // namespace quillonUI1
