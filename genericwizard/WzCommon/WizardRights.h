#pragma once
// The rights test of the newer wizards and the update pages' helpers: the OS version and user-account-control
// policy, membership of the administrators, the installed suite's version, a file's SHA-1 and the driver of a
// driver type. Free functions without state; none logs or throws.
#include "WizardUtils.h"

class IResourceManager;

#include <QString>

namespace wizard {

// True when the OS is older than the Vista generation (NT major version 5 or less, another platform family) or
// its version cannot be read.
bool IsOsBeforeVista();

// The DWORD "EnableLUA" of HKLM\Software\Microsoft\Windows\CurrentVersion\Policies\System; 0 when unreadable.
uint32_t IsUacEnabled();

// An access token: the user whose membership is tested. Null stands for the caller.
struct UserToken {
    bool administrator = false;
};

// True when the token's user (the caller's when null) belongs to the administrators.
bool IsUserAdministrator(const UserToken* token = nullptr);

// The wizard may run: (Vista or later and account control on) or the caller is an administrator.
bool HasSufficientRights();

class ILogger;

// The rights test of the newer wizards' windows: true when HasSufficientRights holds; otherwise logs the
// refusal, shows a warning box (title text "7", text "11" of the resources, one OK button) through the dialog
// runner and returns false. GUI thread.
bool PassesRightsCheck(ILogger* logger, IResourceManager* resources);

// The value "DisplayVersion" at path under HKLM (64-bit view): the UTF-16 text up to its first NUL; "" when the key
// or value is absent or the value does not fit 512 bytes.
QString ReadInstalledVersion(const QString& registryPath);

// The SHA-1 of the file's bytes as 40 lower-case hexadecimal characters; a file that cannot be opened gives the
// digest of empty input (callers compare it with a list that never holds it for a real package).
QString FileSha1Hex(const QString& path);

// The first driver name (in ascending name order) of the given type, "" when none.
QString DriverNameByType(const DriverMap& drivers, int driverType);

} // namespace wizard
