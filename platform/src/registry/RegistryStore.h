#pragma once
// The stored registry: keys and values of every hive in machine.db. Reads run in one read snapshot each,
// writes in one BEGIN IMMEDIATE each; no statement outlives a call. Thread-safe (one connection per thread).
#include "RegistryLocation.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {
namespace registry {

class RegistryStore {
public:
    // kErrorSuccess or kErrorFileNotFound; the root of a hive always exists.
    static uint32_t KeyExists(const RegistryLocation& key);
    // Names in their stored case, sub-keys in folded order, values in the order they were first written.
    static uint32_t SubKeys(const RegistryLocation& key, std::vector<std::string>* names);
    static uint32_t ValueNames(const RegistryLocation& key, std::vector<std::string>* names);
    static uint32_t ReadValue(const RegistryLocation& key, const std::string& name, ValueType* type,
                              std::vector<uint8_t>* data);

    // Creates the key and the keys above it that are missing.
    static uint32_t CreateKey(const RegistryLocation& key);
    // Deletes the key, its values and everything below it. kErrorFileNotFound when absent.
    static uint32_t DeleteKey(const RegistryLocation& key);
    // Creates the key when missing; a value that exists keeps the case of its name.
    static uint32_t WriteValue(const RegistryLocation& key, const std::string& name, ValueType type,
                               const std::vector<uint8_t>& data);
    static uint32_t DeleteValue(const RegistryLocation& key, const std::string& name);

    // The uids whose trees hold anything (the sub-keys of HKEY_USERS), in ascending order.
    static uint32_t UserTrees(std::vector<uint32_t>* uids);

    // The platform code for the connection's last SQLite error.
    static uint32_t ErrorOf(sqlite3* db);
};

} // namespace registry
} // namespace platform
