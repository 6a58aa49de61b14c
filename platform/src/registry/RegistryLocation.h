#pragma once
// Where a (root, path, view) of the API lives in machine.db: the hive, the path elements and the rights that
// apply. Aliased roots (HKCR, HKCC, HKU\<uid>) and the 32-bit view are resolved here, so the store and the
// virtual key table only ever see the three stored hives.
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace registry {

constexpr const char* kMachineHive = "HKLM";
constexpr const char* kUsersHive = "HKU";
constexpr const char* kUserHivePrefix = "HKCU:"; // followed by the decimal uid

struct RegistryLocation {
    std::string hive;
    std::vector<std::string> names; // path elements in the caller's case
    std::string folded;             // FoldName of the elements joined with "\" ("" for the hive's root)
    bool perUser = false;           // a user's own tree (HKCU, HKU\<uid>)
    uint32_t ownerUid = 0;          // that user, when perUser

    // The elements joined with "\" in the caller's case.
    std::string Path() const;
    bool IsRoot() const { return names.empty(); }
};

// Splits and checks the path (see the limits in Registry.h), applies the view and the aliases.
// kErrorInvalidParameter for a bad path or an unknown root value.
uint32_t ResolveLocation(Root root, const std::string& path, View view, RegistryLocation* location);

// kErrorSuccess when the caller may read (write) at the location, else kErrorAccessDenied.
uint32_t CheckAccess(const RegistryLocation& location, bool write);

// The hive that holds a user's tree.
std::string UserHive(uint32_t uid);

// Checks a value name (length, NUL). kErrorInvalidParameter when it is not acceptable.
uint32_t CheckValueName(const std::string& name);

} // namespace registry
} // namespace platform
