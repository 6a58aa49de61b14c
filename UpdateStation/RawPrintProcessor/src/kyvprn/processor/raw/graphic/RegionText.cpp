/*
 * Parses region text in one backward pass, collecting up to four numbers and handing them to the
 * callback at each separator and at the start of the text. Regions are therefore reported last
 * first, and those already reported cannot be taken back when a later character makes the scan
 * fail.
 */
#include "kyvprn/processor/raw/graphic/RegionText.h"

#include <cstring>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {

bool scanRegions(const char* text, bool keepSuffix, const std::function<void(const RegionNumbers&)>& onRegion) {
    // Read backwards, the numbers come bottom, right, top, left.
    int64_t numbers[4] = {0, 0, 0, 0};
    int index = 0;
    int64_t number = 0;
    int64_t scale = 1; // worth of the next digit to the left
    int64_t suffix = 0;
    auto store = [&] { numbers[index] = number; };
    // Clearing the state here keeps one region's numbers out of the next. Numbers left out on the
    // left stay 0: "5x7" gives right 5 and bottom 7.
    auto complete = [&] {
        store();
        RegionNumbers region;
        region.bottom = static_cast<int32_t>(numbers[0]);
        region.right = static_cast<int32_t>(numbers[1]);
        region.top = static_cast<int32_t>(numbers[2]);
        region.left = static_cast<int32_t>(numbers[3]);
        region.suffix = static_cast<int32_t>(suffix);
        onRegion(region);
        numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
        index = 0;
        number = 0;
        scale = 1;
        suffix = 0;
    };
    for (size_t i = std::strlen(text); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // "12" is read as 2 x 1 and then 1 x 10. Once the weight passes INT32_MAX it stops
            // growing, so the sum stays within 64 bits; a further non-zero digit saturates the
            // number, while leading zeros change nothing.
            if (scale <= INT32_MAX) {
                number += (c - '0') * scale;
                scale *= 10;
            } else if (c != '0') {
                number = INT32_MAX;
            }
            if (number > INT32_MAX) {
                number = INT32_MAX;
            }
        } else if (c == 'x') {
            if (index == 3) {
                return false; // a fifth number
            }
            store();
            ++index;
            number = 0;
            scale = 1;
        } else if (c == ')') {
            continue;
        } else if (c == '(') {
            // In "1x2x3x4(5)" the 5 is collected first. It moves to the suffix here, and the 4
            // then starts afresh at weight 1.
            suffix = keepSuffix ? number : 0;
            number = 0;
            scale = 1;
        } else if (c == ';' || c == ':') {
            complete();
        } else {
            return false;
        }
    }
    complete();
    return true;
}

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
