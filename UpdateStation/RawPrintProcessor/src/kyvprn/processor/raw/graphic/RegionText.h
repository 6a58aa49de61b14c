#pragma once
// The text form of face regions (text regions, no-transfer areas): regions separated by ';' or ':', each four
// unsigned decimal numbers left x top x right x bottom, optionally followed by a number in parentheses.
// The text is read from its last character to its first, as the printer's tools write it.
#include <cstdint>
#include <functional>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {

struct RegionNumbers {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t suffix = 0; // the parenthesised number (0 when there is none)
};

// Calls onRegion for each region completed (by ';', ':' or the start of the text, so an empty text gives one
// region of zeros). Numbers larger than INT32_MAX read as INT32_MAX. Returns false at a character that is not
// a digit, 'x', '(', ')', ';' or ':', and at a fifth number in a region; the regions completed before stay.
// keepSuffix false clears the parenthesised number instead of keeping it.
bool scanRegions(const char* text, bool keepSuffix, const std::function<void(const RegionNumbers&)>& onRegion);

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
