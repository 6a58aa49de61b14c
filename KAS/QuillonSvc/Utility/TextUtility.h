#pragma once
// Text conversions of the centre service. Inside the service wide text is UTF-16 (std::u16string) and narrow
// text UTF-8, the platform's "ANSI" of a process's own text.
#include <cstdint>
#include <string>

namespace utility {

// Narrow text to wide text, up to the first NUL character.
std::u16string ToWideString(const std::string& text);

// Wide text to narrow text, up to the first NUL character.
std::string ToNarrowString(const std::u16string& text);

// A decimal integer as the C run-time reads one: leading white space, an optional sign, then digits up to the
// first other character; 0 when there are none. Values beyond 32 bits are clamped.
int32_t ParseDecimal(const std::u16string& text);

// The decimal text of a number.
std::u16string DecimalText(int64_t value);

} // namespace utility
