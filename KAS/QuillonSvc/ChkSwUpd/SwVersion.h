#pragma once
// Versions of the suite: four dot-separated groups of 1 to 99 decimal digits ("2.1.0.3").
#include <cstdint>
#include <string>

namespace quillon {

class SwVersion {
public:
    // Parses text: true with the two comparison keys when it has the form, false otherwise. Each group is
    // read as a C number with automatic base (a leading 0 means octal, reading stops at a digit 8 or 9),
    // clamped to 2147483647; high = g1 * 65536 + g2, low = g3 * 65536 + g4, modulo 2^32.
    static bool Parse(const std::string& text, uint32_t* high, uint32_t* low);

    // 1 when candidate is newer than installed, 0 when it is not, -1 when either lacks the form (the
    // installed version is tested first).
    static int IsNewer(const std::string& installed, const std::string& candidate);
};

} // namespace quillon
