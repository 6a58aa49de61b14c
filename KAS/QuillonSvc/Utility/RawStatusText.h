#pragma once
#include "printerstatus/RawStatus.h"

#include <string>

namespace utility {

// The 32 raw status bytes in order as 64 upper-case hexadecimal digits, two a byte, no separator.
std::u16string FormatRawStatus(const printerstatus::RawStatus& status);

} // namespace utility
