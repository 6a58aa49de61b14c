#pragma once
// The option source of the driver: a 16256-byte buffer of name/value string pairs. Not thread-safe.
#include "options/IExternalInterSettingsReader.h"

#include <cstdint>

namespace kyvgdi {

class ExternalInterSettings : public IExternalInterSettingsReader {
public:
    static constexpr size_t kCapacity = 16256;

    // Keeps the bytes when size < kCapacity, else holds nothing.
    ExternalInterSettings(size_t size, const void* bytes);
    ~ExternalInterSettings() override;

    const char* getValue(const char* name, size_t* position = nullptr) const override;
    bool load(const void* bytes, size_t size) override;
    // An empty buffer takes the pairs too. A pair that does not fit is dropped.
    void update(const std::vector<std::pair<std::string, std::string>>& pairs) override;
    size_t getCapacity() const override { return kCapacity; }

    size_t usedSize() const { return used_; }

private:
    void removePair(const std::string& name);
    size_t endOfLastPair() const;

    char buffer_[kCapacity];
    size_t used_ = 0;
};

} // namespace kyvgdi
