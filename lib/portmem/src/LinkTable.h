#pragma once
// The process's open links by handle, and the global time-out. Thread-safe.
#include "Link.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>

namespace portmem {

class LinkTable {
public:
    static LinkTable& Instance();

    // A new handle for the link (never 0; not reused while the 32-bit counter has not wrapped).
    uint32_t Add(std::shared_ptr<Link> link);
    // The link of a handle, null when the handle is unknown. The link stays alive while the caller holds it.
    std::shared_ptr<Link> Find(uint32_t handle) const;
    // Takes the link out of the table (null when unknown).
    std::shared_ptr<Link> Remove(uint32_t handle);

    void SetTimeout(uint32_t timeoutMs) { timeoutMs_.store(timeoutMs); }
    uint32_t Timeout() const { return timeoutMs_.load(); }

private:
    LinkTable() = default;

    // Look-ups, one an exchange, share the lock: the links of many printers read at one moment do not wait
    // for each other.
    mutable std::shared_mutex mutex_;
    std::map<uint32_t, std::shared_ptr<Link>> links_;
    uint32_t next_ = 1;
    std::atomic<uint32_t> timeoutMs_;
};

} // namespace portmem
