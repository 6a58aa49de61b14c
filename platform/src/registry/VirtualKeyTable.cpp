/*
 * Maps registry locations to the providers registered for them, with one entry for each hive and
 * prefix and a single mutex over the list. Add and Remove match a prefix exactly by its folded
 * form, Find picks the deepest entry that holds a location, and ChildrenOnTheWay names the keys
 * that lead down to entries. Folded paths serve for comparing; the name lists give the depth and
 * the spelling handed back.
 */
#include "VirtualKeyTable.h"

namespace platform {
namespace registry {

namespace {

// True when path is prefix or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& prefix) {
    // The separator check keeps out siblings with the same beginning: prefix "A\B" holds "A\B\C"
    // but not "A\BC".
    return path == prefix ||
           (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '\\');
}

} // namespace

VirtualKeyTable& VirtualKeyTable::Instance() {
    static VirtualKeyTable table;
    return table;
}

uint32_t VirtualKeyTable::Add(const RegistryLocation& prefix, std::shared_ptr<IRegistryKeyProvider> provider) {
    if (prefix.IsRoot() || provider == nullptr) {
        return kErrorInvalidParameter;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.hive == prefix.hive && entry.folded == prefix.folded) {
            return kErrorAlreadyExists;
        }
    }
    entries_.push_back(Entry{prefix.hive, prefix.folded, prefix.names, std::move(provider)});
    return kErrorSuccess;
}

uint32_t VirtualKeyTable::Remove(const RegistryLocation& prefix) {
    std::shared_ptr<IRegistryKeyProvider> released; // released after the lock, in case it is the last owner
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->hive == prefix.hive && it->folded == prefix.folded) {
            released = std::move(it->provider);
            entries_.erase(it);
            return kErrorSuccess;
        }
    }
    return kErrorFileNotFound;
}

bool VirtualKeyTable::Find(const RegistryLocation& location, Match* match) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* best = nullptr;
    for (const Entry& entry : entries_) {
        // Entries that hold the same location lie on one branch, so more names means deeper: for
        // "A\B\C", "A\B" wins over "A".
        if (entry.hive == location.hive && IsAtOrBelow(location.folded, entry.folded) &&
            (best == nullptr || entry.names.size() > best->names.size())) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        return false;
    }
    // The copied shared pointer keeps the provider alive for the caller even if Remove drops the
    // entry right after.
    match->provider = best->provider;
    match->relative.clear();
    for (size_t i = best->names.size(); i < location.names.size(); ++i) {
        if (!match->relative.empty()) {
            match->relative.push_back('\\');
        }
        match->relative += location.names[i];
    }
    return true;
}

std::vector<std::string> VirtualKeyTable::ChildrenOnTheWay(const RegistryLocation& location) const {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.hive != location.hive || entry.names.size() <= location.names.size()) {
            continue;
        }
        // The root needs its own case because IsAtOrBelow looks for a separator after the prefix.
        // Two entries below the same child yield its name twice.
        if (location.IsRoot() || IsAtOrBelow(entry.folded, location.folded)) {
            out.push_back(entry.names[location.names.size()]);
        }
    }
    return out;
}

} // namespace registry
} // namespace platform
