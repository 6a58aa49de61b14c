/*
 * Turns the user's key text into a root and a path, then reads or resets the value "data" under
 * it. ResolveRegistryDataKey has to succeed first, because the other two functions take its result
 * as it is. Printer names matter only for the "sync" form.
 */
#include "RegistryDataKey.h"

#include "platform/WinError.h"

#include <strings.h>

namespace kyvcom {

namespace {

struct RootName {
    const char* name;
    platform::registry::Root root;
};

const RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", platform::registry::Root::ClassesRoot},
    {"HKEY_CURRENT_CONFIG", platform::registry::Root::CurrentConfig},
    {"HKEY_CURRENT_USER", platform::registry::Root::CurrentUser},
    {"HKEY_LOCAL_MACHINE", platform::registry::Root::LocalMachine},
    {"HKEY_USERS", platform::registry::Root::Users},
};

// Ends with a separator, so the printer name is appended directly: "Lab" gives a path ending in
// "\Printers\Lab\Sync".
const char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

bool IsSyncKeyText(const std::string& keyText) {
    return ::strcasecmp(keyText.c_str(), kSyncKeyName) == 0;
}

bool ResolveRegistryDataKey(const std::string& keyText, const std::string& printerName, RegistryDataKey* key) {
    if (IsSyncKeyText(keyText)) {
        if (printerName.empty() || printerName.find_first_of("\\/") != std::string::npos) {
            return false;
        }
        key->root = platform::registry::Root::LocalMachine;
        key->path = std::string(kPrintersKey) + printerName + "\\Sync";
        key->isSync = true;
        return true;
    }
    // No root name is the beginning of another, so the first match decides and a bad remainder can
    // be refused at once.
    for (const RootName& root : kRootNames) {
        const std::string name = root.name;
        if (keyText.compare(0, name.size(), name) != 0) {
            continue;
        }
        // At least a separator and one more character must follow: "HKEY_USERS" has 10, so
        // "HKEY_USERS\" with 11 is refused and "HKEY_USERS\A" with 12 passes.
        if (keyText.size() < name.size() + 2 || !IsSeparator(keyText[name.size()])) {
            return false;
        }
        key->root = root.root;
        // Drops the root name and one separator; the rest is kept as typed.
        key->path = keyText.substr(name.size() + 1);
        key->isSync = false;
        return true;
    }
    return false;
}

uint32_t ReadRegistryData(const RegistryDataKey& key, std::string* data) {
    platform::registry::ValueType type = platform::registry::ValueType::None;
    std::vector<uint8_t> bytes;
    const uint32_t error = platform::registry::GetValueA(key.root, key.path, kDataValueName, &type, &bytes);
    if (error != platform::kErrorSuccess) {
        return error;
    }
    // Reached only on success, so after an error the caller's string is unchanged.
    data->assign(bytes.begin(), bytes.end());
    return platform::kErrorSuccess;
}

uint32_t ResetRegistryData(const RegistryDataKey& key) {
    return platform::registry::SetValue(key.root, key.path, kDataValueName, platform::registry::ValueType::Binary,
                                        std::vector<uint8_t>(1, 0));
}

} // namespace kyvcom
