#pragma once
// The registry key of KyvCom's "-r" option, whose value "data" holds bytes to send to the printer.
//
// "sync" names the printer's Sync key, HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Control\Print\Printers"
// then the printer's name and "Sync". Any other text must be a root name ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG",
// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", with case), one separator ("\" or "/") and a
// non-empty sub-key.
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyvcom {

constexpr const char* kSyncKeyName = "sync";
constexpr const char* kDataValueName = "data";

struct RegistryDataKey {
    platform::registry::Root root = platform::registry::Root::LocalMachine;
    std::string path;
    bool isSync = false;
};

// True when the key text is "sync" (any case).
bool IsSyncKeyText(const std::string& keyText);

// Resolves the key text for the printer. False when the text is not accepted; also for "sync" with a printer
// name that is empty or holds a key separator, which would name another key than the printer's own.
bool ResolveRegistryDataKey(const std::string& keyText, const std::string& printerName, RegistryDataKey* key);

// Reads the value "data" of the key (any type, its bytes as stored). Returns the platform error code.
uint32_t ReadRegistryData(const RegistryDataKey& key, std::string* data);

// Sets the value "data" of the key to one zero byte (REG_BINARY): what a reader of a Sync key takes as "no
// data pending". Returns the platform error code.
uint32_t ResetRegistryData(const RegistryDataKey& key);

} // namespace kyvcom
