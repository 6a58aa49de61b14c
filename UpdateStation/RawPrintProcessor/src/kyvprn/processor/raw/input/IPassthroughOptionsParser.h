#pragma once
// A reader of passthrough texts: commands separated by '|', each optionally led by a location block
// "[code[,order[,A|O]]]".
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class IPassthroughOptionsParser {
public:
    // input is not copied and must outlive the parsing. False for null or empty input.
    virtual bool begin(const uint8_t* input, int32_t size) = 0;
    // The next command; false at the end of the text or at a bad location block.
    virtual bool next() = 0;
    // 0..7 (card, front, back, document; head and tail), 8 for none.
    virtual int32_t getLocation() const = 0;
    virtual const uint8_t* getCommand() const = 0;
    virtual int32_t getCommandLength() const = 0;
    virtual uint16_t getOrder() const = 0;
    virtual int32_t getFlag() const = 0;
    virtual ~IPassthroughOptionsParser() = default;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
