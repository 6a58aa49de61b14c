#pragma once
// IPassthroughOptionsParser. LOCATION (case-insensitive): CH card head, CT card tail, FH/FT front face head
// and tail, BH/BT back face head and tail, DH/DT document head and tail. ORDER: decimal (at most 255 digits,
// low 16 bits used; none = 0). MODE: 'A' kept for every card, 'O' once (either case). Without a location part
// an item goes to the document head, key 0, kept. White space before the command and at its end is dropped.
#include "options/IPassthroughOptionsParser.h"

namespace kyvgdi {

class PassthroughOptionsParser : public IPassthroughOptionsParser {
public:
    bool begin(const char* text, size_t length) override;
    bool next() override;
    int location() const override { return location_; }
    const char* command() const override { return text_ + commandStart_; }
    size_t commandLength() const override { return commandLength_; }
    uint16_t orderKey() const override { return orderKey_; }
    bool persistent() const override { return persistent_; }

private:
    bool parseLocation();
    void skipSpace();

    const char* text_ = nullptr;
    size_t length_ = 0;
    size_t position_ = 0;
    int location_ = 6;
    uint16_t orderKey_ = 0;
    bool persistent_ = true;
    size_t commandStart_ = 0;
    size_t commandLength_ = 0;
};

} // namespace kyvgdi
