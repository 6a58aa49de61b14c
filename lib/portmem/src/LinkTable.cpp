#include "LinkTable.h"

#include "portmem.h"

namespace portmem {

LinkTable& LinkTable::Instance() {
    static LinkTable* table = [] {
        auto* created = new LinkTable();
        created->timeoutMs_.store(PORTMEM_DEFAULT_TIMEOUT_MS);
        return created;
    }();
    // Never destroyed: handles a program leaves open stay valid until the process ends (their descriptors and
    // locks go with it), and no call can find a destroyed table during exit.
    return *table;
}

uint32_t LinkTable::Add(std::shared_ptr<Link> link) {
    std::lock_guard<std::shared_mutex> guard(mutex_);
    for (;;) {
        const uint32_t handle = next_++;
        if (handle != 0 && links_.find(handle) == links_.end()) {
            links_.emplace(handle, std::move(link));
            return handle;
        }
    }
}

std::shared_ptr<Link> LinkTable::Find(uint32_t handle) const {
    std::shared_lock<std::shared_mutex> guard(mutex_);
    const auto it = links_.find(handle);
    return it == links_.end() ? nullptr : it->second;
}

std::shared_ptr<Link> LinkTable::Remove(uint32_t handle) {
    std::lock_guard<std::shared_mutex> guard(mutex_);
    const auto it = links_.find(handle);
    if (it == links_.end()) {
        return nullptr;
    }
    std::shared_ptr<Link> link = std::move(it->second);
    links_.erase(it);
    return link;
}

} // namespace portmem
