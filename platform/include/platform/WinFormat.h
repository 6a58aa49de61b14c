#pragma once
// The printf dialect of the suite's log lines, as the designed platform's C library reads it, formatted without
// ever handing a format to the C library's wide printf.
//
// Dialects: in a narrow format "%s" is narrow text and "%S" wide text; in a wide format "%s" is wide and "%S"
// narrow. The same swap holds for "%c"/"%C"; "h" forces narrow and "l"/"w" wide for s and c.
//
// Conversions: d i u x X o c C s S p f F e E g G a A n %; flags - + space # 0; width and precision as digits
// or "*"; length modifiers hh h l ll L q j z t I I32 I64 w are parsed and, except hh and h (which narrow the
// value to 8 or 16 bits as C does), do not change the value: each argument carries its own type, so a value is
// formatted at its own width ("%lx" of a 64-bit pointer prints all of it; "%x" of int -1 prints ffffffff).
//
// Safety rules of the type-safe calls:
// - A conversion without an argument prints nothing (not even padding); "*" without an argument counts as 0.
// - Arguments of another kind than the conversion expects are printed in a sensible form, never misread:
//   text for any conversion is printed as text (width applies, an integer precision does not);
//   d i u x X o take integers, characters, booleans, enumerations and pointers (the address) as numbers and
//   floating values truncated toward zero;
//   f e g a take floating and integer values (and the address of a pointer);
//   s S print characters as the character, other integers in decimal, floating values as "%g", pointers as
//   "%p" and a null pointer as "(null)";
//   c C print the character of an integer code (a floating value truncated), a pointer as "%p";
//   p prints integers and pointers as 16 upper-case hexadecimal digits (the x64 layout), other kinds as above.
// - A null string pointer prints "(null)" (then cut by the precision, as the designed platform does).
// - "%n" consumes its argument and writes nothing. An unknown conversion is copied to the output as it stands.
// - Width and precision are capped at kMaxFieldWidth.
// - Narrow text is UTF-8 and is copied as bytes; width and precision of text count characters (code points),
//   so a multi-byte character is never cut. "%c" with a value below 256 in the narrow sense writes that one
//   byte (bytes of narrow text pass through unchanged), other values the UTF-8 form of the code point; a zero
//   character writes nothing.
//
// All functions are thread-safe (no shared state), never throw for bad input, and allocate the output only.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

constexpr int kMaxFieldWidth = 65536;

enum class FormatDialect { Narrow, Wide };

namespace detail {
template <typename T> constexpr bool IsCharType() {
    return std::is_same<T, char>::value || std::is_same<T, char16_t>::value || std::is_same<T, char32_t>::value ||
           std::is_same<T, wchar_t>::value;
}
} // namespace detail

// One argument of a formatting call. It refers to the caller's value without owning it: an argument made from
// a string or a pointer is valid only during the formatting call that receives it (the variadic calls below
// make them from their own parameters, so this holds by construction).
class FormatArg {
public:
    enum class Kind { None, Integer, Float, Pointer, NarrowText, Utf16Text, WideText };
    enum class CharKind { NotChar, Narrow, Wide };
    static constexpr size_t kTerminated = static_cast<size_t>(-1); // text length: up to the first zero unit

    FormatArg() = default;

    template <typename T,
              typename std::enable_if<std::is_integral<T>::value && !detail::IsCharType<T>(), int>::type = 0>
    FormatArg(T value)
        : kind_(Kind::Integer), bits_(static_cast<uint64_t>(value)), size_(sizeof(T)),
          signed_(std::is_signed<T>::value) {}

    template <typename T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
    FormatArg(T value) : FormatArg(static_cast<typename std::underlying_type<T>::type>(value)) {}

    FormatArg(char value)
        : kind_(Kind::Integer), bits_(static_cast<uint64_t>(static_cast<int64_t>(value))), size_(1),
          signed_(std::is_signed<char>::value), charKind_(CharKind::Narrow) {}
    FormatArg(char16_t value) : kind_(Kind::Integer), bits_(value), size_(2), charKind_(CharKind::Wide) {}
    FormatArg(char32_t value) : kind_(Kind::Integer), bits_(value), size_(4), charKind_(CharKind::Wide) {}
    FormatArg(wchar_t value)
        : kind_(Kind::Integer), bits_(static_cast<uint64_t>(static_cast<uint32_t>(value))), size_(sizeof(wchar_t)),
          charKind_(CharKind::Wide) {}

    FormatArg(double value) : kind_(Kind::Float), float_(value) {}
    FormatArg(float value) : kind_(Kind::Float), float_(value) {}
    FormatArg(long double value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}

    FormatArg(std::nullptr_t) : kind_(Kind::Pointer) {}
    template <typename T,
              typename std::enable_if<!detail::IsCharType<typename std::remove_cv<T>::type>(), int>::type = 0>
    FormatArg(T* pointer) : kind_(Kind::Pointer), pointer_(static_cast<const void*>(pointer)) {}

    FormatArg(const char* text) : kind_(Kind::NarrowText), pointer_(text), length_(kTerminated) {}
    FormatArg(const char16_t* text) : kind_(Kind::Utf16Text), pointer_(text), length_(kTerminated) {}
    FormatArg(const wchar_t* text) : kind_(Kind::WideText), pointer_(text), length_(kTerminated) {}
    FormatArg(const std::string& text) : kind_(Kind::NarrowText), pointer_(text.data()), length_(text.size()) {}
    FormatArg(const std::u16string& text) : kind_(Kind::Utf16Text), pointer_(text.data()), length_(text.size()) {}
    FormatArg(const std::wstring& text) : kind_(Kind::WideText), pointer_(text.data()), length_(text.size()) {}
    FormatArg(std::string_view text) : kind_(Kind::NarrowText), pointer_(text.data()), length_(text.size()) {}
    FormatArg(std::u16string_view text) : kind_(Kind::Utf16Text), pointer_(text.data()), length_(text.size()) {}

    Kind kind() const { return kind_; }
    CharKind charKind() const { return charKind_; }
    // Integer: the value's bits, its size in bytes and signedness.
    uint64_t bits() const { return bits_; }
    size_t size() const { return size_; }
    bool isSigned() const { return signed_; }
    double floatValue() const { return float_; }
    // Pointer: the address; text: the first unit (null for a null string).
    const void* pointer() const { return pointer_; }
    // Text: the length in units, or kTerminated.
    size_t length() const { return length_; }

private:
    Kind kind_ = Kind::None;
    uint64_t bits_ = 0;
    size_t size_ = 0;
    bool signed_ = false;
    CharKind charKind_ = CharKind::NotChar;
    double float_ = 0.0;
    const void* pointer_ = nullptr;
    size_t length_ = 0;
};

// The formatter itself: format (UTF-8) read in the given dialect with count arguments; UTF-8 result.
std::string WinFormatArgs(FormatDialect dialect, const std::string& format, const FormatArg* args, size_t count);

// Narrow format ("%s" narrow, "%S" wide), UTF-8 result. Example: WinFormat("Psid;%d;%d", 0, 45).
template <typename... Args> std::string WinFormat(const std::string& format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    return WinFormatArgs(FormatDialect::Narrow, format, list, sizeof...(Args));
}

// Wide format ("%s" wide, "%S" narrow) written in UTF-8, UTF-8 result.
template <typename... Args> std::string WinFormatW(const std::string& format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    return WinFormatArgs(FormatDialect::Wide, format, list, sizeof...(Args));
}

// Wide format in UTF-16, UTF-16 result. Example: WinFormatW(u"[%s] [Service] [Starting] {%s}", level, name).
std::u16string WinFormatArgsW(const std::u16string& format, const FormatArg* args, size_t count);
template <typename... Args> std::u16string WinFormatW(const std::u16string& format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    return WinFormatArgsW(format, list, sizeof...(Args));
}

// For C entry points with "..." only: reads the arguments from a va_list by the C rules of this machine (the
// length modifier decides int, long, long long, size_t; "%s"/"%S" take const char* for narrow text and
// const char16_t* for wide text). The caller's arguments must match the format: a va_list cannot tell how many
// arguments there are or what they are, so the safety rules above hold only for the type-safe calls.
// A null format gives "". The list is consumed; the caller keeps va_start/va_end.
std::string WinFormatV(FormatDialect dialect, const char* format, va_list args);
std::u16string WinFormatV(const char16_t* format, va_list args); // wide dialect

} // namespace platform
