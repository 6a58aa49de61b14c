#pragma once
// Facts about the computer and the installed software for the information service's version list and the
// setting rules: the operating system as a display text, its bitness, a program file's version, the version
// and folder the suite's installer recorded, and the printer driver's switches. No state, no lock; any
// thread.
#include <QString>

namespace coreservices {

// The room of the text buffers below, terminator included; appends stop at kSystemTextRoom - 1 characters.
inline constexpr int kSystemTextRoom = 256;

// "Microsoft ", the product and edition names, the service pack, " (build N)" and the bitness suffix. False
// with the buffer untouched when the version cannot be read or the system is no NT later than version 4.
bool GetWindowsVersionText(char16_t* buffer);
// ", 64-bit" or ", 32-bit": the bitness of the system itself.
void GetBitnessSuffix(char16_t* buffer);
// The file version of the file as "a.b.c.d", empty when it has none.
QString GetFileVersionText(const QString& path);
// The values "DisplayVersion" (at most 512 bytes) and "Inno Setup: App Path" (at most 1024 bytes) of the
// key under HKEY_LOCAL_MACHINE, empty when missing or too long.
QString ReadDisplayVersion(const QString& keyPath);
QString ReadInstallerAppPath(const QString& keyPath);
// True when the DWORD value of that name under HKEY_LOCAL_MACHINE "Software\KyvDrv" exists and is not 0.
bool ReadDriverRegistryFlag(const char16_t* valueName);

} // namespace coreservices
