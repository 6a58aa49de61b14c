#pragma once
// IGDataOptions as an insertion-ordered list of entries. Not thread-safe.
#include "options/IGDataOptions.h"

#include <utility>
#include <vector>

namespace kyvgdi {

class GDataOptions : public IGDataOptions {
public:
    GDataOptions();
    ~GDataOptions() override;

    void clear() override;
    void setOption(uint32_t key, uint32_t value) override;
    uint32_t getOption(uint32_t key) const override;
    void removeOption(uint32_t key) override;
    std::unique_ptr<IGDataOptions> clone() const override;

    // True when the key is present (tests and diagnostics).
    bool hasOption(uint32_t key) const;
    size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<uint32_t, uint32_t>> entries_;
};

} // namespace kyvgdi
