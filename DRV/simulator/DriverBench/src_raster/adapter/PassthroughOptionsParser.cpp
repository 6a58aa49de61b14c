/*
 * Splits a text of items separated by '|' into commands, each with a target list, an order key and
 * a persistent flag. begin takes the text, and each call of next then moves position_ over one
 * item, handing a leading '[' to parseLocation, and leaves the results in the fields for the
 * accessors. The text is not copied: command() points into the caller's buffer, which must outlive
 * the parser's use and is not terminated at commandLength().
 */
#include "adapter/PassthroughOptionsParser.h"

#include "aggregator/ExternalBufferAggregator.h"
#include "infra/Trace.h"

#include <cctype>

namespace kyvgdi {
namespace {
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
constexpr size_t kMaxOrderDigits = 255;
} // namespace

bool PassthroughOptionsParser::begin(const char* text, size_t length) {
    if (text == nullptr || length == 0) {
        trace("[KYVERN UNIDRIVER][PassthroughOptionsParser::begin] Null or zero length input\r\n");
        return false;
    }
    text_ = text;
    length_ = length;
    position_ = 0;
    return true;
}

void PassthroughOptionsParser::skipSpace() {
    while (position_ < length_ && isSpace(text_[position_])) {
        ++position_;
    }
}

bool PassthroughOptionsParser::parseLocation() {
    // next calls this only with position_ on '[', so the step stays within length_ and the
    // unsigned subtraction below cannot wrap.
    ++position_; // '['
    skipSpace();
    if (length_ - position_ < 2) {
        return false;
    }
    // The cast to unsigned char matters because toupper is undefined for negative char values.
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_ + 1])));
    position_ += 2;
    static const struct {
        char a, b;
        int index;
    } kWords[] = {{'C', 'H', kCardHead}, {'C', 'T', kCardTail}, {'F', 'H', kFrontHead}, {'F', 'T', kFrontTail},
                  {'B', 'H', kBackHead}, {'B', 'T', kBackTail}, {'D', 'H', kDocHead},   {'D', 'T', kDocTail}};
    location_ = -1;
    for (const auto& word : kWords) {
        if (word.a == a && word.b == b) {
            location_ = word.index;
        }
    }
    if (location_ < 0) {
        return false;
    }
    skipSpace();
    if (position_ < length_ && text_[position_] == ',') {
        ++position_;
        skipSpace();
        uint32_t order = 0;
        // The digits are optional: "[DH,,O]" leaves order at 0 and goes on to the mode.
        size_t digits = 0;
        while (position_ < length_ && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
            if (++digits > kMaxOrderDigits) {
                return false;
            }
            order = order * 10 + static_cast<uint32_t>(text_[position_] - '0');
            ++position_;
        }
        // Overflow of the 32-bit sum does no harm to the low 16 bits, as 65536 divides 2^32;
        // "70000" gives key 4464.
        orderKey_ = static_cast<uint16_t>(order);
        skipSpace();
        if (position_ < length_ && text_[position_] == ',') {
            ++position_;
            skipSpace();
            if (position_ >= length_) {
                return false;
            }
            const char mode = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_])));
            if (mode != 'A' && mode != 'O') {
                return false;
            }
            persistent_ = mode == 'A';
            ++position_;
            skipSpace();
        }
    }
    if (position_ >= length_ || text_[position_] != ']') {
        return false;
    }
    ++position_;
    return true;
}

bool PassthroughOptionsParser::next() {
    if (text_ == nullptr) {
        return false;
    }
    skipSpace();
    if (position_ >= length_) {
        trace("[KYVERN UNIDRIVER][PassthroughOptionsParser::next] End of parsing (trim esc cmd)\r\n");
        return false;
    }
    // Set anew for each item, so that nothing carries over from the item before; parseLocation
    // overwrites only the parts it finds.
    location_ = kDocHead;
    orderKey_ = 0;
    persistent_ = true;
    if (text_[position_] == '[' && !parseLocation()) {
        trace("[KYVERN UNIDRIVER][PassthroughOptionsParser::next] End of parsing (location)\r\n");
        return false;
    }
    skipSpace();
    commandStart_ = position_;
    // For "[CH,5,O] abc |x" the command starts at 9, the scan stops on '|' at 13, trimming brings
    // end back to 12, and the length is 3. The next item starts at 14.
    while (position_ < length_ && text_[position_] != '|') {
        ++position_;
    }
    size_t end = position_;
    while (end > commandStart_ && isSpace(text_[end - 1])) {
        --end;
    }
    commandLength_ = end - commandStart_;
    if (position_ < length_) {
        ++position_; // '|'
    }
    // An empty command also returns false, so a caller that loops until false stops there: with
    // "A||B" the second call ends the loop.
    if (commandLength_ == 0) {
        trace("[KYVERN UNIDRIVER][PassthroughOptionsParser::next] End of parsing (esc cmd)\r\n");
        return false;
    }
    return true;
}

} // namespace kyvgdi
