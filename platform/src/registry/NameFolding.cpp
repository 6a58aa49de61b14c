// Case folding for key paths, value names and service names. The designed platform compares these names by
// upper-casing each UTF-16 unit with its Unicode table; towupper_l in the C.UTF-8 locale gives the same simple
// mappings here, independent of the locale the program has set (the C locale would fold ASCII only).
#include "platform/DebugOutput.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace platform {
namespace registry {

namespace {

locale_t UnicodeLocale() {
    // Created once and kept for the life of the process (freeing it at exit would race late callers).
    static locale_t locale = [] {
        locale_t created = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (created == static_cast<locale_t>(nullptr)) {
            created = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        }
        return created;
    }();
    return locale;
}

} // namespace

std::string FoldName(const std::string& text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    locale_t locale = ascii ? static_cast<locale_t>(nullptr) : UnicodeLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        if (!ascii) {
            static bool logged = [] {
                OutputDebugLine("[registry] no C.UTF-8 locale: names are compared without case for ASCII only");
                return true;
            }();
            (void)logged;
        }
        std::string out = text;
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
            }
        }
        return out;
    }
    std::wstring wide = Utf8ToWide(text);
    for (wchar_t& c : wide) {
        c = static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), locale));
    }
    return WideToUtf8(wide);
}

} // namespace registry
} // namespace platform
