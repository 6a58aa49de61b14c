#pragma once
// A part of the registry that another table answers (printers, TCP ports, devices): registered with
// registry::RegisterVirtualKeyProvider for a root and a path prefix, it receives every call on that key and
// below it. Paths given to it are relative to the prefix ("" is the prefix key itself), elements joined with
// "\" in the caller's case; names are compared without case by the provider (registry::FoldName).
// Results are platform error codes: kErrorFileNotFound (2) for an absent key or value.
// Calls come from any thread of the process, several at once: an implementation is thread-safe, does not
// block for long and never throws. Rights are checked by the registry before a call reaches the provider.
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace registry {

class IRegistryKeyProvider {
public:
    virtual ~IRegistryKeyProvider() = default;

    // kErrorSuccess when the key exists, kErrorFileNotFound otherwise.
    virtual uint32_t KeyExists(const std::string& path) = 0;
    // The names of the direct sub-keys, in the order to show them.
    virtual uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) = 0;
    virtual uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) = 0;
    // The value as stored bytes (strings UTF-16LE with terminator) and its type.
    virtual uint32_t GetValue(const std::string& path, const std::string& name, ValueType* type,
                              std::vector<uint8_t>* data) = 0;

    // Writes: refused (kErrorAccessDenied) unless the provider keeps its table in step with them.
    virtual uint32_t SetValue(const std::string& path, const std::string& name, ValueType type,
                              const std::vector<uint8_t>& data) {
        (void)path, (void)name, (void)type, (void)data;
        return kErrorAccessDenied;
    }
    virtual uint32_t DeleteValue(const std::string& path, const std::string& name) {
        (void)path, (void)name;
        return kErrorAccessDenied;
    }
    virtual uint32_t CreateKey(const std::string& path) {
        (void)path;
        return kErrorAccessDenied;
    }
    // Deletes the key and everything below it.
    virtual uint32_t DeleteKey(const std::string& path) {
        (void)path;
        return kErrorAccessDenied;
    }
};

} // namespace registry
} // namespace platform
