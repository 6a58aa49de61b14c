/*
 * Formats text with Windows printf rules from a list of typed arguments. WinFormatArgs walks the
 * format: ParseSpec turns each conversion into a Spec, Field produces its text, and AppendPadded
 * brings it to the width. The kind of the argument, not only the conversion letter, decides how a
 * value is read. The va_list entry points first run ReadVaArgs over the same format to build that
 * list, so both passes must consume arguments in the same order. All work is done in UTF-8, and
 * UTF-16 is converted on the way in and out.
 */
#include "platform/WinFormat.h"

#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// One parsed conversion (flags, width, precision, length, conversion character).
struct Spec {
    bool left = false;  // '-'
    bool plus = false;  // '+'
    bool space = false; // ' '
    bool alt = false;   // '#'
    bool zero = false;  // '0'
    int width = 0;
    bool widthFromArg = false;
    int precision = -1; // -1: none
    bool precisionFromArg = false;
    // Long covers several modifiers and has no effect on how numbers are printed, since the
    // argument knows its own size. Char and Short narrow integers, and together with Wide they
    // settle whether c and s are narrow or wide.
    enum class Length { None, Char, Short, Long, Wide } length = Length::None;
    char conversion = 0;
};

bool IsConversion(char c) {
    // strchr also finds the terminating zero of its list, so a zero character must be excluded
    // separately.
    return std::strchr("diuxXocCsSpfFeEgGaAn%", c) != nullptr && c != '\0';
}

int ClampField(long long value) {
    if (value > kMaxFieldWidth) {
        return kMaxFieldWidth;
    }
    return static_cast<int>(value);
}

// Parses the conversion after a '%' at format[i]. On success i is past the conversion character; on
// failure (no conversion character) it is left where the text to copy as it stands ends.
bool ParseSpec(const std::string& format, size_t& i, Spec* spec) {
    size_t n = format.size();
    // Flags may come in any order and be repeated. A leading 0 is taken here as a flag and never
    // as part of the width: "%-08d" gives left, zero and width 8.
    for (; i < n; ++i) {
        char c = format[i];
        if (c == '-') {
            spec->left = true;
        } else if (c == '+') {
            spec->plus = true;
        } else if (c == ' ') {
            spec->space = true;
        } else if (c == '#') {
            spec->alt = true;
        } else if (c == '0') {
            spec->zero = true;
        } else {
            break;
        }
    }
    if (i < n && format[i] == '*') {
        spec->widthFromArg = true;
        ++i;
    } else {
        long long width = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            width = width * 10 + (format[i] - '0');
            // Clamping after every digit keeps the next multiplication small, so an endless run of
            // digits can't overflow.
            width = width > kMaxFieldWidth ? kMaxFieldWidth : width;
            ++i;
        }
        spec->width = ClampField(width);
    }
    if (i < n && format[i] == '.') {
        ++i;
        if (i < n && format[i] == '*') {
            spec->precisionFromArg = true;
            ++i;
        } else {
            // A dot without digits means precision 0, which differs from the -1 that stands for no
            // precision.
            long long precision = 0;
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                precision = precision * 10 + (format[i] - '0');
                precision = precision > kMaxFieldWidth ? kMaxFieldWidth : precision;
                ++i;
            }
            spec->precision = ClampField(precision);
        }
    }
    // Longer modifiers are tested before their own beginnings: "hh" before "h", "ll" before "l",
    // and "I64" and "I32" before the bare "I" further down. Otherwise the rest of the modifier
    // would be taken for the conversion character.
    auto startsWith = [&](const char* text) { return format.compare(i, std::strlen(text), text) == 0; };
    if (startsWith("hh")) {
        spec->length = Spec::Length::Char;
        i += 2;
    } else if (startsWith("h")) {
        spec->length = Spec::Length::Short;
        i += 1;
    } else if (startsWith("ll") || startsWith("I64") || startsWith("I32")) {
        spec->length = Spec::Length::Long;
        i += startsWith("ll") ? 2 : 3;
    } else if (startsWith("l")) {
        // "l" widens s and c to wide text; for numbers the argument's own width is used.
        spec->length = Spec::Length::Wide;
        i += 1;
    } else if (startsWith("w")) {
        spec->length = Spec::Length::Wide;
        i += 1;
    } else if (i < n && std::strchr("LqjztI", format[i]) != nullptr) {
        spec->length = Spec::Length::Long;
        i += 1;
    }
    // On failure i stays on the character that didn't fit. For "%5k" the caller copies "%5" as
    // text and goes on at "k", so a '%' found at that place still begins a conversion of its own.
    if (i >= n || !IsConversion(format[i])) {
        return false;
    }
    spec->conversion = format[i];
    ++i;
    return true;
}

size_t CodePointCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter
        // counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Cuts text after maxChars code points.
void CutToCodePoints(std::string& text, size_t maxChars) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut is made at the first byte of the character after the limit, which keeps the
            // last allowed character whole. With a limit of 2, "aéb" is cut at byte 3, behind both
            // bytes of the é.
            if (count == maxChars) {
                text.resize(i);
                return;
            }
            ++count;
        }
    }
}

// Width counts characters, not bytes: a two-byte letter in a field of width 3 gets two spaces.
// Numbers already filled with zeros or padded by snprintf have reached the width and get nothing
// more.
void AppendPadded(std::string& out, const std::string& field, const Spec& spec) {
    size_t chars = CodePointCount(field);
    size_t pad = spec.width > 0 && chars < static_cast<size_t>(spec.width) ? spec.width - chars : 0;
    if (!spec.left) {
        out.append(pad, ' ');
    }
    out += field;
    if (spec.left) {
        out.append(pad, ' ');
    }
}

// Length in units of a terminated text, reading no further than needed for maxChars characters (precision,
// negative: none), so a precision lets the caller pass an unterminated buffer as C allows. A character's
// continuation units are read only as far as its first unit announces them.
size_t BoundedNarrowLength(const char* text, int maxChars) {
    size_t i = 0;
    // The limit is tested before the next character is read, so with a precision of 3 nothing
    // behind the third character is touched.
    for (long chars = 0; maxChars < 0 || chars < maxChars; ++chars) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) {
            break;
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        size_t k = 1;
        // A terminating zero is not a continuation byte, so a character cut short at the end of
        // the text stops the loop there and the terminator isn't passed.
        while (k < length && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) {
            ++k;
        }
        i += k;
    }
    return i;
}

size_t BoundedUtf16Length(const char16_t* text, int maxChars) {
    size_t i = 0;
    for (long chars = 0; maxChars < 0 || chars < maxChars; ++chars) {
        char16_t unit = text[i];
        if (unit == 0) {
            break;
        }
        // A surrogate pair counts as one character but two units. The second unit is read only
        // after a high surrogate, which can't be the terminator, so in terminated text the read
        // stays within it.
        bool pair = unit >= 0xD800 && unit <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
    }
    return i;
}

size_t BoundedWideLength(const wchar_t* text, int maxChars) {
    size_t i = 0;
    // The limit comes first in the condition, so text[i] isn't read once maxChars units are
    // counted.
    while ((maxChars < 0 || i < static_cast<size_t>(maxChars)) && text[i] != 0) {
        ++i;
    }
    return i;
}

// The text of a text argument in UTF-8; "(null)" for a null pointer.
std::string TextOf(const FormatArg& arg, int precision) {
    if (arg.pointer() == nullptr) {
        return "(null)";
    }
    // An explicit length is used as it stands, so such text may contain zero characters. The
    // search for an end, bounded by the precision, is only for terminated text; Field cuts both
    // kinds to the precision afterwards.
    size_t length = arg.length();
    switch (arg.kind()) {
    case FormatArg::Kind::NarrowText: {
        const char* text = static_cast<const char*>(arg.pointer());
        if (length == FormatArg::kTerminated) {
            length = BoundedNarrowLength(text, precision);
        }
        return std::string(text, length);
    }
    case FormatArg::Kind::Utf16Text: {
        const char16_t* text = static_cast<const char16_t*>(arg.pointer());
        if (length == FormatArg::kTerminated) {
            length = BoundedUtf16Length(text, precision);
        }
        return Utf16ToUtf8(std::u16string(text, length));
    }
    case FormatArg::Kind::WideText: {
        const wchar_t* text = static_cast<const wchar_t*>(arg.pointer());
        if (length == FormatArg::kTerminated) {
            length = BoundedWideLength(text, precision);
        }
        return WideToUtf8(std::wstring(text, length));
    }
    default:
        return std::string();
    }
}

bool IsText(const FormatArg& arg) {
    return arg.kind() == FormatArg::Kind::NarrowText || arg.kind() == FormatArg::Kind::Utf16Text ||
           arg.kind() == FormatArg::Kind::WideText;
}

// An integer argument's value, sign-extended or zero-extended from its own size.
int64_t SignedValue(const FormatArg& arg) {
    uint64_t bits = arg.bits();
    size_t size = arg.size();
    // Full-size values return early because shifting a 64-bit number by 64 is undefined. For one
    // byte holding 0xFF, the mask is 0xFF and the sign bit 0x80 is set, so the upper bits are
    // filled and the result is -1.
    if (size >= 8) {
        return static_cast<int64_t>(bits);
    }
    uint64_t mask = (uint64_t{1} << (size * 8)) - 1;
    bits &= mask;
    uint64_t signBit = uint64_t{1} << (size * 8 - 1);
    if (bits & signBit) {
        bits |= ~mask;
    }
    return static_cast<int64_t>(bits);
}

uint64_t UnsignedValue(const FormatArg& arg) {
    size_t size = arg.size();
    if (size >= 8) {
        return arg.bits();
    }
    return arg.bits() & ((uint64_t{1} << (size * 8)) - 1);
}

int64_t TruncateFloat(double value) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so NaN gives 0
    // and the rest saturates at the ends.
    if (std::isnan(value)) {
        return 0;
    }
    // This literal has no exact double and rounds up to 2^63, the first value that doesn't fit,
    // which is why the test includes equality.
    if (value >= 9223372036854775807.0) {
        return INT64_MAX;
    }
    if (value <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

// Integer conversions: the number in the requested base with C's flags, precision and width.
std::string FormatInteger(const FormatArg& arg, const Spec& spec) {
    char conv = spec.conversion;
    bool isSignedConv = conv == 'd' || conv == 'i';
    // The value as a 64-bit pattern plus the width it is read at.
    uint64_t bits = 0;
    // Eight bytes hold for truncated floating values; integers and pointers replace it with their
    // own size.
    size_t size = 8;
    switch (arg.kind()) {
    case FormatArg::Kind::Integer:
        bits = arg.bits();
        size = arg.size();
        break;
    case FormatArg::Kind::Pointer:
        bits = reinterpret_cast<uintptr_t>(arg.pointer());
        size = sizeof(void*);
        break;
    case FormatArg::Kind::Float:
        bits = static_cast<uint64_t>(TruncateFloat(arg.floatValue()));
        break;
    default:
        break;
    }
    // These modifiers only narrow: "%hhd" with 300 keeps the low byte and prints 44, and "%hd"
    // leaves a one-byte argument at one byte. No modifier widens a value past the size it was
    // passed with.
    if (spec.length == Spec::Length::Char) {
        size = 1;
    } else if (spec.length == Spec::Length::Short && size > 2) {
        size = 2;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    uint64_t mask = size >= 8 ? ~uint64_t{0} : ((uint64_t{1} << (size * 8)) - 1);
    if (isSignedConv) {
        uint64_t value = bits & mask;
        // The sign is taken from the top bit of the size being read, after narrowing. A 32-bit -1
        // thus stays -1 for d, while the unsigned branch yields 4294967295.
        if (size < 8 && (value & (uint64_t{1} << (size * 8 - 1)))) {
            value |= ~mask;
        }
        int64_t v = static_cast<int64_t>(value);
        negative = v < 0;
        // Negating as unsigned is defined for every value; negating INT64_MIN as a signed number
        // would overflow.
        magnitude = negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
        magnitude = bits & mask;
    }

    unsigned base = 10;
    const char* digitsTable = "0123456789abcdef";
    if (conv == 'x') {
        base = 16;
    } else if (conv == 'X') {
        base = 16;
        digitsTable = "0123456789ABCDEF";
    } else if (conv == 'o') {
        base = 8;
    }
    std::string digits;
    // Zero produces no digits in this loop. Without a precision it then becomes "0"; with
    // precision 0 it stays empty, as in C; with a larger precision the zero fill below supplies
    // it.
    for (uint64_t m = magnitude; m != 0; m /= base) {
        digits.insert(digits.begin(), digitsTable[m % base]);
    }
    if (spec.precision < 0 && magnitude == 0) {
        digits = "0";
    }
    if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision)) {
        digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
    }
    // The octal mark is a leading zero, added only if the digits don't start with one: 8 gives
    // "010", while 0 stays "0".
    if (conv == 'o' && spec.alt && (digits.empty() || digits[0] != '0')) {
        digits.insert(digits.begin(), '0');
    }
    std::string prefix;
    if (isSignedConv) {
        if (negative) {
            prefix = "-";
        } else if (spec.plus) {
            prefix = "+";
        } else if (spec.space) {
            prefix = " ";
        }
    }
    // Zero gets no hexadecimal prefix, as in C.
    if (spec.alt && base == 16 && magnitude != 0) {
        prefix += conv == 'X' ? "0X" : "0x";
    }
    size_t length = prefix.size() + digits.size();
    // Zeros go between prefix and digits: -42 with "%06d" has length 3, so three zeros are
    // inserted and the result is "-00042". Left alignment or a precision turns this off, and
    // AppendPadded then fills with spaces.
    if (spec.zero && !spec.left && spec.precision < 0 && length < static_cast<size_t>(spec.width)) {
        digits.insert(0, static_cast<size_t>(spec.width) - length, '0');
    }
    return prefix + digits;
}

std::string FormatPointer(const FormatArg& arg) {
    uint64_t value =
        arg.kind() == FormatArg::Kind::Pointer ? reinterpret_cast<uintptr_t>(arg.pointer()) : UnsignedValue(arg);
    static const char* digitsTable = "0123456789ABCDEF";
    // The field always has two digits per pointer byte, in upper case and without a prefix. With
    // 8-byte pointers, 0x1A2B becomes "0000000000001A2B".
    std::string out(sizeof(void*) * 2, '0');
    for (size_t i = out.size(); i > 0 && value != 0; --i, value >>= 4) {
        out[i - 1] = digitsTable[value & 0xF];
    }
    return out;
}

// A single floating conversion through snprintf with a format built here from parsed parts only.
std::string FormatFloat(double value, const Spec& spec) {
    // Only known flags, bounded numbers and one checked conversion character go into this format,
    // so none of the caller's text reaches snprintf. Length modifiers are left out because the
    // value passed is a double.
    std::string format = "%";
    if (spec.left) {
        format += '-';
    }
    if (spec.plus) {
        format += '+';
    }
    if (spec.space) {
        format += ' ';
    }
    if (spec.alt) {
        format += '#';
    }
    if (spec.zero) {
        format += '0';
    }
    if (spec.width > 0) {
        format += std::to_string(spec.width);
    }
    if (spec.precision >= 0) {
        format += '.';
        format += std::to_string(spec.precision);
    }
    format += spec.conversion;
    char small[128];
    int n = std::snprintf(small, sizeof(small), format.c_str(), value);
    if (n < 0) {
        return std::string();
    }
    // snprintf returns the full length even when it had to cut the output. A result of 127 still
    // fits with its terminator; from 128 on, the number is printed again into a buffer of the
    // exact size.
    if (static_cast<size_t>(n) < sizeof(small)) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    return std::string(big.data(), static_cast<size_t>(n));
}

double DoubleOf(const FormatArg& arg) {
    switch (arg.kind()) {
    case FormatArg::Kind::Float:
        return arg.floatValue();
    case FormatArg::Kind::Integer:
        // An integer passed to a floating conversion is converted by value, so 3 with "%f" prints
        // "3.000000" and its bits are not misread as a double.
        return arg.isSigned() ? static_cast<double>(SignedValue(arg)) : static_cast<double>(UnsignedValue(arg));
    case FormatArg::Kind::Pointer:
        return static_cast<double>(reinterpret_cast<uintptr_t>(arg.pointer()));
    default:
        return 0.0;
    }
}

// A character code in the narrow or wide sense.
void AppendCharacter(std::string& out, uint64_t code, bool wide) {
    // A zero code adds nothing, so the output gets no embedded terminator; the empty field is
    // still padded to its width.
    if (code == 0) {
        return;
    }
    // A narrow code below 0x100 is copied as one raw byte and not encoded. Everything else is
    // written as UTF-8, with U+FFFD for a code that doesn't fit in 32 bits.
    if (!wide && code < 0x100) {
        out.push_back(static_cast<char>(code));
        return;
    }
    AppendUtf8(out, code > 0xFFFFFFFFu ? 0xFFFD : static_cast<char32_t>(code));
}

// Whether a c/s conversion means wide in this dialect.
bool WideSense(const Spec& spec, FormatDialect dialect) {
    // A modifier is decisive and is tested before the letter's case and the dialect, so "%hs" is
    // narrow and "%ls" wide everywhere.
    if (spec.length == Spec::Length::Short || spec.length == Spec::Length::Char) {
        return false;
    }
    if (spec.length == Spec::Length::Wide) {
        return true;
    }
    bool upper = spec.conversion == 'C' || spec.conversion == 'S';
    // Lower case follows the dialect and upper case means the opposite: in the wide dialect "%s"
    // is wide and "%S" narrow, in the other dialect the reverse.
    return upper != (dialect == FormatDialect::Wide);
}

// The field for one conversion with its argument (not yet padded to the width, except where C pads numbers
// with zeros inside the field).
std::string Field(const FormatArg& arg, const Spec& spec, FormatDialect dialect) {
    char conv = spec.conversion;
    // Text is printed as text under any conversion letter, so its address never reaches the number
    // code. Precision limits it only for s and S.
    if (IsText(arg)) {
        std::string text = TextOf(arg, conv == 's' || conv == 'S' ? spec.precision : -1);
        if ((conv == 's' || conv == 'S') && spec.precision >= 0) {
            // Needed even after TextOf has bounded its search, because text with an explicit
            // length and the "(null)" placeholder arrive uncut: a null pointer with "%.3s" gives
            // "(nu".
            CutToCodePoints(text, static_cast<size_t>(spec.precision));
        }
        return text;
    }
    switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return FormatInteger(arg, spec);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return FormatFloat(DoubleOf(arg), spec); // snprintf pads to the width itself
    case 'p':
        if (arg.kind() == FormatArg::Kind::Float) {
            Spec g = spec;
            g.conversion = 'g';
            // The width is cleared here and left to AppendPadded, which reads it from the original
            // spec.
            g.width = 0;
            return FormatFloat(arg.floatValue(), g);
        }
        return FormatPointer(arg);
    case 'c':
    case 'C': {
        std::string out;
        if (arg.kind() == FormatArg::Kind::Pointer) {
            return FormatPointer(arg);
        }
        uint64_t code = arg.kind() == FormatArg::Kind::Float ? static_cast<uint64_t>(TruncateFloat(arg.floatValue()))
                                                             : UnsignedValue(arg);
        bool wide = WideSense(spec, dialect);
        // A real character type on the argument outranks the modifier, the letter and the dialect;
        // plain integers keep the answer of WideSense.
        if (arg.kind() == FormatArg::Kind::Integer && arg.charKind() == FormatArg::CharKind::Narrow) {
            wide = false; // a char is one byte of narrow text whatever the conversion says
        } else if (arg.kind() == FormatArg::Kind::Integer && arg.charKind() == FormatArg::CharKind::Wide) {
            wide = true;
        }
        AppendCharacter(out, code, wide);
        return out;
    }
    case 's':
    case 'S': {
        std::string text;
        switch (arg.kind()) {
        case FormatArg::Kind::Integer:
            if (arg.charKind() != FormatArg::CharKind::NotChar) {
                AppendCharacter(text, UnsignedValue(arg), arg.charKind() == FormatArg::CharKind::Wide);
            } else {
                // A number under s is printed with a fresh Spec, so the flags of the conversion
                // don't apply inside it. Precision then cuts the finished text: 12345 with "%.2s"
                // gives "12".
                Spec number;
                number.conversion = arg.isSigned() ? 'd' : 'u';
                text = FormatInteger(arg, number);
            }
            break;
        case FormatArg::Kind::Float: {
            Spec g;
            g.conversion = 'g';
            text = FormatFloat(arg.floatValue(), g);
            break;
        }
        case FormatArg::Kind::Pointer:
            text = arg.pointer() == nullptr ? "(null)" : FormatPointer(arg);
            break;
        default:
            break;
        }
        if (spec.precision >= 0) {
            CutToCodePoints(text, static_cast<size_t>(spec.precision));
        }
        return text;
    }
    default:
        return std::string();
    }
}

int IntOf(const FormatArg* arg) {
    if (arg == nullptr) {
        // A missing argument counts as 0, and so does one that is neither an integer nor a
        // floating value.
        return 0;
    }
    int64_t value = 0;
    if (arg->kind() == FormatArg::Kind::Integer) {
        // Clearing the top bit keeps an unsigned value from turning negative in the cast, which
        // would read as left alignment or as no precision.
        value = arg->isSigned() ? SignedValue(*arg) : static_cast<int64_t>(UnsignedValue(*arg) & INT64_MAX);
    } else if (arg->kind() == FormatArg::Kind::Float) {
        value = TruncateFloat(arg->floatValue());
    }
    if (value > kMaxFieldWidth) {
        return kMaxFieldWidth;
    }
    // The lower limit mirrors the upper one, so the caller can negate a negative width without
    // overflow and stay in range.
    if (value < -kMaxFieldWidth) {
        return -kMaxFieldWidth;
    }
    return static_cast<int>(value);
}

} // namespace

std::string WinFormatArgs(FormatDialect dialect, const std::string& format, const FormatArg* args, size_t count) {
    std::string out;
    out.reserve(format.size() + 16 * count);
    size_t next = 0;
    // Arguments are handed out strictly in order. Past the end the result is null and next stays
    // put, so a format asking for too much never reads outside the array.
    auto take = [&]() -> const FormatArg* { return next < count && args != nullptr ? &args[next++] : nullptr; };
    size_t i = 0;
    while (i < format.size()) {
        size_t percent = format.find('%', i);
        if (percent == std::string::npos) {
            out.append(format, i, std::string::npos);
            break;
        }
        out.append(format, i, percent - i);
        i = percent + 1;
        Spec spec;
        if (!ParseSpec(format, i, &spec)) {
            out.append(format, percent, i - percent); // an incomplete or unknown conversion stays as text
            continue;
        }
        // The order is width, precision, then value, as in C. ReadVaArgs appends in this same
        // order, and changing one without the other would shift every later argument.
        if (spec.widthFromArg) {
            int width = IntOf(take());
            // A negative width from an argument means left alignment: -5 becomes width 5 with the
            // left flag set.
            if (width < 0) {
                spec.left = true;
                width = -width;
            }
            spec.width = width;
        }
        if (spec.precisionFromArg) {
            int precision = IntOf(take());
            // A negative precision counts as none given, as C requires, so it must become -1 and
            // not 0.
            spec.precision = precision < 0 ? -1 : precision;
        }
        // A percent sign takes no value argument, but a star inside it has already consumed one
        // above; ReadVaArgs counts it the same way.
        if (spec.conversion == '%') {
            out.push_back('%');
            continue;
        }
        const FormatArg* arg = take();
        // A conversion without an argument prints nothing, not even padding. The argument for n is
        // taken so that later ones still match, but nothing is written through its pointer.
        if (arg == nullptr || arg->kind() == FormatArg::Kind::None || spec.conversion == 'n') {
            continue;
        }
        std::string field = Field(*arg, spec, dialect);
        AppendPadded(out, field, spec);
    }
    return out;
}

std::u16string WinFormatArgsW(const std::u16string& format, const FormatArg* args, size_t count) {
    // Since the work is done in UTF-8, width and precision count code points here too, and a
    // surrogate pair takes one place.
    return Utf8ToUtf16(WinFormatArgs(FormatDialect::Wide, Utf16ToUtf8(format), args, count));
}

namespace {

// Reads the arguments that a format asks for from a va_list, by this machine's C calling rules.
std::vector<FormatArg> ReadVaArgs(FormatDialect dialect, const std::string& format, va_list args) {
    std::vector<FormatArg> list;
    size_t i = 0;
    // Uses ParseSpec exactly as WinFormatArgs does. A conversion that fails to parse adds nothing
    // to the list here and takes nothing from it there.
    while ((i = format.find('%', i)) != std::string::npos) {
        ++i;
        Spec spec;
        // Length modifiers that decide the C type: remember the exact text, ParseSpec folds them.
        size_t start = i;
        if (!ParseSpec(format, i, &spec)) {
            continue;
        }
        // The text from the flags to the conversion letter. None of the letters searched for below
        // is itself a conversion character, so a hit is always a modifier.
        std::string text = format.substr(start, i - start);
        auto has = [&](const char* m) { return text.find(m) != std::string::npos; };
        if (spec.widthFromArg) {
            list.emplace_back(va_arg(args, int));
        }
        if (spec.precisionFromArg) {
            list.emplace_back(va_arg(args, int));
        }
        char conv = spec.conversion;
        bool longLong = has("ll") || has("I64") || has("q") || has("j");
        bool sizeType = has("z") || has("t") || (has("I") && !has("I64") && !has("I32"));
        bool isLong = !longLong && has("l");
        switch (conv) {
        case '%':
            break;
        case 'd':
        case 'i':
            if (longLong) {
                list.emplace_back(va_arg(args, long long));
            } else if (sizeType) {
                list.emplace_back(va_arg(args, ptrdiff_t));
            } else if (isLong) {
                // Reads this machine's long, whose size may differ from a Windows long. The
                // argument must be fetched with the type the caller's compiler passed, or the
                // following ones are misread.
                list.emplace_back(va_arg(args, long));
            } else {
                list.emplace_back(va_arg(args, int));
            }
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (longLong) {
                list.emplace_back(va_arg(args, unsigned long long));
            } else if (sizeType) {
                list.emplace_back(va_arg(args, size_t));
            } else if (isLong) {
                list.emplace_back(va_arg(args, unsigned long));
            } else {
                list.emplace_back(va_arg(args, unsigned int));
            }
            break;
        case 'c':
        case 'C':
            // Character arguments arrive as int, because C promotes smaller types in a variable
            // argument list.
            list.emplace_back(static_cast<uint32_t>(va_arg(args, int)));
            break;
        case 's':
        case 'S':
            // The decision must match the type the caller passed, since it sets how the memory is
            // read. Wide text is taken as 16-bit units here, not as wchar_t.
            if (WideSense(spec, dialect)) {
                list.emplace_back(va_arg(args, const char16_t*));
            } else {
                list.emplace_back(va_arg(args, const char*));
            }
            break;
        case 'p':
        case 'n':
            // The pointer for n is read as well, to keep the list in step with the arguments.
            list.emplace_back(va_arg(args, void*));
            break;
        default: // floating conversions
            // A float is promoted to double on the way in. A long double may be passed
            // differently, so it is fetched as one only when L says so.
            if (has("L")) {
                list.emplace_back(va_arg(args, long double));
            } else {
                list.emplace_back(va_arg(args, double));
            }
            break;
        }
    }
    return list;
}

} // namespace

std::string WinFormatV(FormatDialect dialect, const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    std::string text = format;
    va_list copy;
    // Reading uses up a va_list, so a copy is walked and the caller's own list stays where it was.
    // Text pointers in the list are followed only in WinFormatArgs below, before this call
    // returns.
    va_copy(copy, args);
    std::vector<FormatArg> list = ReadVaArgs(dialect, text, copy);
    va_end(copy);
    return WinFormatArgs(dialect, text, list.data(), list.size());
}

std::u16string WinFormatV(const char16_t* format, va_list args) {
    if (format == nullptr) {
        return std::u16string();
    }
    // Conversions consist of ASCII characters alone, so they survive the change to UTF-8 and both
    // passes parse the same string.
    std::string text = Utf16ToUtf8(format);
    va_list copy;
    va_copy(copy, args);
    std::vector<FormatArg> list = ReadVaArgs(FormatDialect::Wide, text, copy);
    va_end(copy);
    return Utf8ToUtf16(WinFormatArgs(FormatDialect::Wide, text, list.data(), list.size()));
}

} // namespace platform
