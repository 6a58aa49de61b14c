#pragma once
// The rights tests of the window programs: the system's version and user-account-control policy, membership
// of the administrators, whether these let a program act as an administrator, and the current user's access
// on a printer. Free functions without state; none logs or throws.
#include <cstdint>
#include <string>

namespace qtkit {

// True when the system is older than the Vista generation (NT major version 5 or less, another platform
// family) or its version cannot be read.
bool IsBeforeVista();

// How the policy value is read.
enum class DwordRead {
    StoredDword,     // only a value stored as a DWORD of four bytes counts
    AtMostFourBytes, // any value of at most four bytes, zero-extended, whatever its type
};

// "EnableLUA" of HKLM\Software\Microsoft\Windows\CurrentVersion\Policies\System (default view); 0 when it
// cannot be read under the rule.
uint32_t IsUacEnabled(DwordRead rule);

// The calling process has administrator rights (KYVERN_AS_USER=1 makes it count as an ordinary user).
bool IsUserAdministrator();

// What needs administrator rights may go ahead: under user account control (Vista or later, the policy on) the
// system asks for them itself; otherwise only for an administrator.
bool AdministratorRightsSuffice(DwordRead rule);

// The current user's access mask on the printer, found by opening it with full control (0xF000C), else for
// administration (0x4) and for use (0x8), each handle closed at once; 0 when it opens with none.
uint32_t PrinterAccessRights(const std::u16string& printer);

} // namespace qtkit
