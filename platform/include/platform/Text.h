#pragma once
// Text conversions. Narrow text is UTF-8 in std::string; wide text that crosses a process boundary (a wire, a
// record, a file, stored printer data) is UTF-16LE. "ANSI" is Windows-1252 with '?' for what it cannot hold.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// UTF-8 -> UTF-16. Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// UTF-16 as little-endian bytes, with (or without) a terminating zero unit, and back. An odd trailing byte is
// dropped; reading stops at the first zero unit.
std::vector<uint8_t> Utf16ToBytes(const std::u16string& text, bool terminate);
std::u16string BytesToUtf16(const uint8_t* data, size_t size);

// Windows-1252 <-> UTF-8. Characters Windows-1252 cannot hold become '?'; the five unassigned bytes map to
// the C1 controls of the same value.
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// std::wstring helpers for code that formats wide text inside one process (wchar_t is 32-bit here).
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// Appends one code point to out as UTF-8; a surrogate or a value above U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Case folding for comparisons without case (Unicode simple folding of the BMP), as key lookups need.
std::string FoldCase(const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace platform
