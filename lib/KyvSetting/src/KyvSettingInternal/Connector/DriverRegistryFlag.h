#pragma once
// The model switch of the driver's document settings: the DWORD named after the model under
// HKEY_LOCAL_MACHINE "Software\KyvDrv" (64-bit view). On when the key opens, the value has at most 4 bytes
// and the number it holds is above 0; a missing key or value, or a longer value, means off.
#include <string>

namespace KyvSettingInternal {

class DriverRegistryFlag {
public:
    static constexpr const char* kKeyPath = "Software\\KyvDrv";

    // Reads the switch now (no cache). Blocks briefly on the registry; any thread.
    static bool Read(const char16_t* modelName);
};

} // namespace KyvSettingInternal
