/*
 * Keeps a registry of bare object pointers by name, under a shared mutex: lookups run side by
 * side, changes run alone. Until Initialize has run, adding, removing and looking up all fail. The
 * registry does not delete the objects it points to.
 */
#include "TransversalContextProvider.h"

#include <mutex>
#include <new>

namespace Tarn {

std::unique_ptr<ITransversalContextProvider> TransversalContextProvider::Create() {
    return std::unique_ptr<ITransversalContextProvider>(new (std::nothrow) TransversalContextProvider());
}

bool TransversalContextProvider::Initialize() {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    ready_ = 1;
    return true;
}

bool TransversalContextProvider::AddContext(const std::string& name, void* object) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (ready_ != 1) {
        return false;
    }
    // emplace leaves an existing entry as it is, so adding a name twice returns false and keeps
    // the first object.
    return entries_.emplace(name, object).second;
}

bool TransversalContextProvider::RemoveContext(const std::string& name) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    return ready_ == 1 && entries_.erase(name) == 1;
}

void* TransversalContextProvider::GetContext(const std::string& name) const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (ready_ != 1) {
        return nullptr;
    }
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : found->second;
}

} // namespace Tarn
