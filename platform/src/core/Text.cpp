/*
 * Converts text between UTF-8, UTF-16, wide strings, raw UTF-16 bytes and Windows-1252, and
 * compares UTF-8 without regard to case. Reading UTF-8 goes through NextCodePoint, which moves the
 * caller's index forward on every call so that the loops end, and UTF-8 output beyond ASCII goes
 * through AppendUtf8. Malformed input does not fail: it turns into U+FFFD, or into a question mark
 * where the target is Windows-1252. The functions keep no state apart from one locale made on
 * first use by FoldCase.
 */
#include "platform/Text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; zero marks the five unassigned bytes, which map to the C1 control of the value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one code point at text[i], advancing i; malformed input yields U+FFFD and skips one byte.
char32_t NextCodePoint(const std::string& text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this sequence length, used below to refuse overlong forms: C0
    // 80 decodes to 0, which is under 0x80.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // Index i + extra is the last byte of the sequence and must exist. When the text is cut short,
    // only the lead byte is skipped, so the rest is decoded on its own.
    if (i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // The offending byte is not consumed, because it may start a character: C3 41 gives
            // U+FFFD and then A.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // From here the whole sequence is consumed even if its value is refused, so ED A0 80, an
    // encoded surrogate, gives one U+FFFD and not three.
    i += extra + 1;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

std::u32string Decode(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        out.push_back(NextCodePoint(text, i));
    }
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = NextCodePoint(text, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
            // D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                AppendUtf8(out, cp);
                ++i;
            } else {
                // The next unit is left for the following round, since it may be a valid character
                // of its own.
                AppendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::vector<uint8_t> Utf16ToBytes(const std::u16string& text, bool terminate) {
    std::vector<uint8_t> out;
    out.reserve((text.size() + 1) * 2);
    for (char16_t u : text) {
        // Low byte first whatever the host's byte order, so A becomes 41 00.
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (terminate) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

std::u16string BytesToUtf16(const uint8_t* data, size_t size) {
    std::u16string out;
    if (data == nullptr) {
        return out;
    }
    // An odd last byte is ignored, and the text ends at the first zero unit even if more bytes
    // follow.
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) {
            break;
        }
        out.push_back(u);
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = NextCodePoint(text, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            char16_t entry = kCp1252High[k];
            // U+20AC matches entry 0 and becomes byte 0x80; U+0081 meets the zero entry at k = 1
            // and becomes 0x81. U+0080 matches neither test and stays a question mark.
            if ((entry != 0 && entry == cp) || (entry == 0 && cp == static_cast<char32_t>(0x80 + k))) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F) {
            char16_t entry = kCp1252High[c - 0x80];
            AppendUtf8(out, entry != 0 ? entry : c);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::wstring Utf8ToWide(const std::string& text) {
    std::u32string cps = Decode(text);
    // One wchar_t holds one code point, which relies on a 32-bit wchar_t as on Linux.
    return std::wstring(cps.begin(), cps.end());
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        char32_t cp = static_cast<char32_t>(w);
        AppendUtf8(out, cp);
    }
    return out;
}

std::string FoldCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = NextCodePoint(text, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
        } else {
            // The program's own locale is usually "C", which folds ASCII only: fold with the Unicode tables.
            static locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
            // newlocale gives null if C.UTF-8 is not available; folding then falls back to the
            // program's own locale.
            wint_t folded = unicode != static_cast<locale_t>(nullptr) ? ::towlower_l(static_cast<wint_t>(cp), unicode)
                                                                      : std::towlower(static_cast<wint_t>(cp));
            AppendUtf8(out, static_cast<char32_t>(folded));
        }
    }
    return out;
}

// Since malformed bytes fold to U+FFFD, strings that differ only in such bytes can compare equal.
// Folding is one character to one, so ß does not equal ss.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return FoldCase(a) == FoldCase(b);
}

} // namespace platform
