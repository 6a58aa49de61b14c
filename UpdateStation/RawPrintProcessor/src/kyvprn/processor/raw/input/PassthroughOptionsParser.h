#pragma once
// The passthrough text reader. Location codes (any case): CH 0, CT 1, FH 2, FT 3, BH 4, BT 5, DH 6, DT 7
// (card, front, back, document; head, tail). A command without a block goes to DH with order 0 and flag 0; the
// flag is 0 for 'A' and 1 for 'O'. White space may stand around every token; a command's trailing white space
// is not part of it.
#include "kyvprn/processor/raw/input/IPassthroughOptionsParser.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class PassthroughOptionsParser : public IPassthroughOptionsParser {
public:
    bool begin(const uint8_t* input, int32_t size) override;
    bool next() override;
    int32_t getLocation() const override { return location_; }
    const uint8_t* getCommand() const override { return commandLength_ > 0 ? input_ + commandStart_ : nullptr; }
    int32_t getCommandLength() const override { return commandLength_; }
    uint16_t getOrder() const override { return static_cast<uint16_t>(order_); }
    int32_t getFlag() const override { return flag_; }

private:
    bool readLocation();
    bool atEnd() const { return position_ >= inputSize_; }
    void skipSpace();

    const uint8_t* input_ = nullptr;
    int32_t inputSize_ = 0;
    int32_t commandStart_ = 0;
    int32_t commandLength_ = 0;
    int32_t location_ = 8;
    int32_t order_ = 0;
    int32_t flag_ = 1;
    int32_t position_ = 0;
    uint8_t commandSeparator_ = '|';
    uint8_t blockStart_ = '[';
    uint8_t blockEnd_ = ']';
    uint8_t itemSeparator_ = ',';
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
