#pragma once
// Reads the free-form commands of the "passthrough" and "RawData" options: items separated by '|', each an
// optional location part '[' LOCATION [',' ORDER [',' MODE]] ']' and a command.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kyvgdi {

class IPassthroughOptionsParser {
public:
    // False for an empty text.
    virtual bool begin(const char* text, size_t length) = 0;
    // Reads the next item; false at the end or at a malformed item (the items before it stay valid).
    virtual bool next() = 0;
    // Aggregator index of the item (0..7), its command (without ESC/CR), order key and persistence.
    virtual int location() const = 0;
    virtual const char* command() const = 0;
    virtual size_t commandLength() const = 0;
    virtual uint16_t orderKey() const = 0;
    virtual bool persistent() const = 0;
    virtual ~IPassthroughOptionsParser() = default;
};

} // namespace kyvgdi
