/*
 * Keeps numeric options in a vector that is searched from the front on each access. setOption is
 * the only method that adds a single entry and it looks for the key first, so keys stay unique and
 * an overwritten key keeps its place.
 */
#include "options/GDataOptions.h"

#include "infra/Trace.h"

#include <algorithm>

namespace kyvgdi {

GDataOptions::GDataOptions() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +GDataOptions (%lx)\r\n", this);
}

GDataOptions::~GDataOptions() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -GDataOptions (%lx)\r\n", this);
}

void GDataOptions::clear() {
    entries_.clear();
}

void GDataOptions::setOption(uint32_t key, uint32_t value) {
    trace("[KYVERN UNIDRIVER][GDataOptions::setOption] ptr:%lx key:%lu value:%lu\r\n", this, key, value);
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

uint32_t GDataOptions::getOption(uint32_t key) const {
    trace("[KYVERN UNIDRIVER][GDataOptions::getOption] ptr:%lx key:%lu\r\n", this, key);
    for (const auto& entry : entries_) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    // A stored 0 gives the same result; hasOption tells the two apart.
    return 0;
}

bool GDataOptions::hasOption(uint32_t key) const {
    return std::any_of(entries_.begin(), entries_.end(), [key](const auto& e) { return e.first == key; });
}

void GDataOptions::removeOption(uint32_t key) {
    // remove_if moves the kept entries forward in their order and erase cuts the rest; an absent
    // key changes nothing.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [key](const auto& e) { return e.first == key; }),
                   entries_.end());
}

std::unique_ptr<IGDataOptions> GDataOptions::clone() const {
    auto copy = std::make_unique<GDataOptions>();
    // The vector is copied by value, so later changes to either map do not reach the other.
    copy->entries_ = entries_;
    return copy;
}

} // namespace kyvgdi
