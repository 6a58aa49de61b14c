/*
 * Looks registry keys up and reads small numbers from them. OpenRegistryKey tests that the key
 * exists and records its root, path and view; ReadRegistryDword then looks the value up afresh by
 * that name.
 */
#include "Utility/RegistryUtility.h"

#include "Utility/TextUtility.h"
#include "platform/WinError.h"

#include <vector>

namespace utility {

bool OpenRegistryKey(platform::registry::Root root, const std::u16string& path, RegistryKey* key,
                     platform::registry::View view) {
    std::string narrowPath = ToNarrowString(path);
    if (platform::registry::KeyExists(root, narrowPath, view) != platform::kErrorSuccess) {
        return false;
    }
    // With a null key the call is a plain test of existence.
    if (key != nullptr) {
        key->root = root;
        key->path = narrowPath;
        key->view = view;
    }
    return true;
}

bool ReadRegistryDword(const RegistryKey& key, const std::u16string& name, int32_t* value) {
    platform::registry::ValueType type = platform::registry::ValueType::None;
    std::vector<uint8_t> data;
    if (platform::registry::GetValue(key.root, key.path, ToNarrowString(name), &type, &data, key.view) !=
        platform::kErrorSuccess) {
        return false;
    }
    if (data.size() > 4) {
        return false; // the 4-byte buffer is too small: the query fails
    }
    // Built low byte first over zeroed bits: the bytes 09 00 give 9, and a value with no bytes
    // gives 0.
    uint32_t bits = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        bits |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    if (value != nullptr) {
        *value = static_cast<int32_t>(bits);
    }
    return true;
}

} // namespace utility
