#include "ChkSwUpd/SwVersion.h"

#include <cerrno>
#include <cstdlib>

namespace quillon {

namespace {

constexpr size_t kMaxGroupDigits = 99;

uint32_t GroupValue(const std::string& digits) {
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise clamp a
    // good value. "010" gives 8, "09" gives 0, and a 99-digit number not starting with 0 ends as
    // 2147483647.
    errno = 0;
    long long value = std::strtoll(digits.c_str(), nullptr, 0);
    if (value > 2147483647LL || errno == ERANGE) {
        value = 2147483647LL;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

bool SwVersion::Parse(const std::string& text, uint32_t* high, uint32_t* low) {
    uint32_t groups[4] = {0, 0, 0, 0};
    size_t index = 0;
    size_t pos = 0;
    for (;;) {
        size_t end = pos;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        size_t length = end - pos;
        if (length == 0 || length > kMaxGroupDigits) {
            return false;
        }
        groups[index] = GroupValue(text.substr(pos, length));
        ++index;
        if (index == 4) {
            if (end != text.size()) {
                return false;
            }
            break;
        }
        if (end >= text.size() || text[end] != '.') {
            return false;
        }
        pos = end + 1;
    }
    *high = groups[0] * 65536u + groups[1];
    *low = groups[2] * 65536u + groups[3];
    return true;
}

int SwVersion::IsNewer(const std::string& installed, const std::string& candidate) {
    uint32_t installedHigh = 0, installedLow = 0, candidateHigh = 0, candidateLow = 0;
    if (!Parse(installed, &installedHigh, &installedLow) || !Parse(candidate, &candidateHigh, &candidateLow)) {
        return -1;
    }
    if (candidateHigh != installedHigh) {
        return candidateHigh > installedHigh ? 1 : 0;
    }
    return candidateLow > installedLow ? 1 : 0;
}

} // namespace quillon
