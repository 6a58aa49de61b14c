/*
 * Splits a text into commands in place by moving one position forward through the caller's bytes.
 * begin stores the text and resets the position; each next reads an optional location block, then
 * takes the bytes up to the separator and trims their end. A command is kept as an offset and a
 * length, so the getters describe the latest call of next.
 */
#include "kyvprn/processor/raw/input/PassthroughOptionsParser.h"

#include "kyvprn/processor/raw/Allocator.h"

#include <cstring>
#include <string>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {
namespace {
constexpr int kMaxTokenCharacters = 255;

bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The index in the table is the location number, so the order of the codes matters: "FT" gives 3.
// The comparison is exact, which is why readLocation turns letters into capitals first.
int32_t locationOf(const std::string& code) {
    static const char* const kCodes[] = {"CH", "CT", "FH", "FT", "BH", "BT", "DH", "DT"};
    for (int32_t i = 0; i < 8; ++i) {
        if (code == kCodes[i]) {
            return i;
        }
    }
    return 8;
}
} // namespace

// The state is cleared before the input is checked, so after a refused input next finds input_
// null and returns false.
bool PassthroughOptionsParser::begin(const uint8_t* input, int32_t size) {
    input_ = nullptr;
    inputSize_ = 0;
    commandStart_ = 0;
    commandLength_ = 0;
    location_ = 8;
    flag_ = 1;
    position_ = 0;
    if (input == nullptr || size <= 0) {
        Allocator::trace(u"[RAWPROCESSOR] [PassthroughOptionsParser::begin] [Null or zero length input]\r\n");
        return false;
    }
    input_ = input;
    inputSize_ = size;
    return true;
}

void PassthroughOptionsParser::skipSpace() {
    while (!atEnd() && isSpace(input_[position_])) {
        ++position_;
    }
}

// Leaves the position just after the block, or on the command's first byte when there is none.
// Running out of text inside a block is a failure, since the closing bracket is still due. For
// example, "[fh, 12 ,o]" gives location 2, order 12 and flag 1.
bool PassthroughOptionsParser::readLocation() {
    // Set anew for every command, so that nothing carries over from the block before.
    location_ = 6;
    order_ = 0;
    flag_ = 0;
    skipSpace();
    if (atEnd() || input_[position_] != blockStart_) {
        return true; // no block: the document head
    }
    ++position_;
    skipSpace();
    if (atEnd()) {
        return false;
    }
    std::string code;
    while (!atEnd() && isLetter(input_[position_])) {
        if (static_cast<int>(code.size()) == kMaxTokenCharacters) {
            location_ = 8;
            return false;
        }
        const uint8_t c = input_[position_++];
        code += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (atEnd()) {
        return false;
    }
    // A block without letters, such as "[,5]", gives an empty code, which matches no entry and
    // fails too.
    location_ = locationOf(code);
    if (location_ == 8) {
        return false;
    }
    skipSpace();
    if (!atEnd() && input_[position_] == itemSeparator_) {
        ++position_;
        skipSpace();
        if (atEnd()) {
            return false;
        }
        uint32_t value = 0;
        int digits = 0;
        // Digits may be missing: "[CH,,O]" keeps order 0 and still reaches the flag.
        while (!atEnd() && isDigit(input_[position_])) {
            if (++digits > kMaxTokenCharacters) {
                return false;
            }
            // Unsigned wrapping leaves the low 16 bits right for any number of digits; 65537 gives
            // order 1.
            value = value * 10 + uint32_t(input_[position_++] - '0'); // only the low 16 bits are used
        }
        if (atEnd()) {
            return false;
        }
        order_ = static_cast<int32_t>(value & 0xFFFF);
        skipSpace();
        if (!atEnd() && input_[position_] == itemSeparator_) {
            ++position_;
            skipSpace();
            if (atEnd()) {
                return false;
            }
            const uint8_t c = input_[position_++];
            if (c == 'A' || c == 'a') {
                flag_ = 0;
            } else if (c == 'O' || c == 'o') {
                flag_ = 1;
            } else {
                return false;
            }
        }
    }
    skipSpace();
    if (atEnd() || input_[position_] != blockEnd_) {
        return false;
    }
    ++position_;
    return true;
}

bool PassthroughOptionsParser::next() {
    if (input_ == nullptr) {
        return false;
    }
    if (!readLocation()) {
        Allocator::trace(u"[RAWPROCESSOR] [PassthroughOptionsParser::next] [End of parsing (location)]\r\n");
        return false;
    }
    commandLength_ = 0;
    skipSpace();
    if (!atEnd()) {
        commandStart_ = position_;
        // Only the separator ends a command; brackets and commas inside it are plain data.
        while (!atEnd() && input_[position_] != commandSeparator_) {
            ++position_;
        }
        commandLength_ = position_ - commandStart_;
        if (!atEnd()) {
            ++position_; // the '|'
        }
    }
    // For "[CT] AB |" the command starts at offset 5 with length 3, and trimming makes that 2.
    while (commandLength_ > 0 && isSpace(input_[commandStart_ + commandLength_ - 1])) {
        --commandLength_;
    }
    // A blank command returns false just as the end of the text does.
    if (commandLength_ <= 0) {
        Allocator::trace(u"[RAWPROCESSOR] [PassthroughOptionsParser::next] [End of parsing (trim esc cmd)]\r\n");
        return false;
    }
    return true;
}

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
