#pragma once
// The per-process table of registry providers: which prefix of which hive another table answers.
// Thread-safe; providers are called by the registry without the table's lock held.
#include "RegistryLocation.h"

#include "platform/IRegistryKeyProvider.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace registry {

class VirtualKeyTable {
public:
    static VirtualKeyTable& Instance();

    // kErrorAlreadyExists when the prefix has a provider; kErrorInvalidParameter for the hive's root.
    uint32_t Add(const RegistryLocation& prefix, std::shared_ptr<IRegistryKeyProvider> provider);
    uint32_t Remove(const RegistryLocation& prefix);

    struct Match {
        std::shared_ptr<IRegistryKeyProvider> provider;
        std::string relative; // the location's path below the prefix, "" for the prefix itself
    };
    // The provider of the longest prefix that holds the location. False when none does.
    bool Find(const RegistryLocation& location, Match* match) const;

    // The next element (in its registered case) of every prefix that lies strictly below the location: the
    // keys on the way to a provider, which exist and show in enumerations.
    std::vector<std::string> ChildrenOnTheWay(const RegistryLocation& location) const;

private:
    VirtualKeyTable() = default;

    struct Entry {
        std::string hive;
        std::string folded;
        std::vector<std::string> names;
        std::shared_ptr<IRegistryKeyProvider> provider;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace registry
} // namespace platform
