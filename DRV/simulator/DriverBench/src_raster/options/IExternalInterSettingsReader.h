#pragma once
// The source of the driver's named text options: pairs of zero-terminated strings (name, value, ...).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kyvgdi {

class IExternalInterSettingsReader {
public:
    virtual ~IExternalInterSettingsReader() = default;
    // The value after the first name equal to name (compared exactly) at or after *position (0 when position
    // is null), or null. With a position, it is moved behind the matching pair. The text stays valid until
    // the next load or update.
    virtual const char* getValue(const char* name, size_t* position = nullptr) const = 0;
    // Replaces the content by size bytes (refused above 16255 bytes).
    virtual bool load(const void* bytes, size_t size) = 0;
    // Each pair replaces the pair of the same name (removed, then appended at the end).
    virtual void update(const std::vector<std::pair<std::string, std::string>>& pairs) = 0;
    virtual size_t getCapacity() const = 0;
};

} // namespace kyvgdi
