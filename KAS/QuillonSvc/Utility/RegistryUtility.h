#pragma once
// Registry reads of the centre service: an opened key names a key that exists at the time it is opened, and
// a DWORD read takes whatever the value holds in at most four bytes, as a 4-byte query buffer would.
#include "platform/Registry.h"

#include <cstdint>
#include <string>

namespace utility {

// A key that was found by OpenRegistryKey. Holds nothing open: it is a name, cheap to copy.
struct RegistryKey {
    platform::registry::Root root = platform::registry::Root::LocalMachine;
    std::string path; // UTF-8, "\" between levels
    platform::registry::View view = platform::registry::View::Default;
};

// Opens the key for reading: true with *key filled when it exists, false otherwise. The default view is the
// 64-bit one.
bool OpenRegistryKey(platform::registry::Root root, const std::u16string& path, RegistryKey* key,
                     platform::registry::View view = platform::registry::View::Default);

// Reads a value of at most four bytes (its type is not checked; fewer bytes are zero-extended, little-endian)
// into *value: true when read, false when the value is absent or longer than four bytes (*value unchanged).
bool ReadRegistryDword(const RegistryKey& key, const std::u16string& name, int32_t* value);

} // namespace utility
