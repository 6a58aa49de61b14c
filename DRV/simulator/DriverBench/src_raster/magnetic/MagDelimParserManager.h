#pragma once
// The special (multi-character) delimiters that mark magnetic data in a page's text, and the matching state.
#include <string>

namespace kyvgdi {

class MagDelimParserManager {
public:
    static constexpr size_t kMaxLength = 4;

    // Takes both strings, each cut to 4 characters. False (previous delimiters kept) when either is missing
    // or empty.
    bool init(const std::u16string* start, const std::u16string* end);
    // Matching positions back to the start.
    void reset();

    bool initialised() const { return initialised_; }
    const std::u16string& start() const { return start_; }
    const std::u16string& end() const { return end_; }
    size_t startPosition() const { return startPosition_; }
    size_t endPosition() const { return endPosition_; }

private:
    bool initialised_ = false;
    std::u16string start_;
    std::u16string end_;
    size_t startPosition_ = 0;
    size_t endPosition_ = 0;
    size_t savedStartLength_ = 0;
};

} // namespace kyvgdi
