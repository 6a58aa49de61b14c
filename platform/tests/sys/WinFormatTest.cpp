/*
 * Checks the printf-style formatter against tables of calls and expected text. Tests build Case
 * rows whose lambdas make the call, and RunTable compares the results; the va_list test and one
 * UTF-16 check compare directly instead. WinFormat and WinFormatW know the real types of their
 * arguments, whereas WinFormatV is reached through small C-variadic wrappers in which those types
 * are gone. The dialect decides which of %s and %S takes wide text. Expected text is UTF-8 unless
 * the format itself is UTF-16.
 */
#include "platform/WinFormat.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <limits>

using namespace platform;

namespace {

// One row of a table. The call is held as a function so that it runs inside RunTable, and the name
// is printed when the row fails.
struct Case {
    const char* name;
    std::function<std::string()> format;
    std::string expected;
};

// Uses EXPECT rather than ASSERT, so a failing row does not keep the rows after it from being
// checked.
void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(c.format(), c.expected) << c.name;
    }
}

// Passes its arguments on as a va_list. Default promotions apply here (char and short become int,
// float becomes double), and WinFormatV has only the format to tell it what to read, so formats
// and arguments must agree exactly.
std::string ViaVaList(FormatDialect dialect, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = WinFormatV(dialect, format, args);
    va_end(args);
    return out;
}

// The UTF-16 counterpart; it passes no dialect because the overload for char16_t formats takes
// none.
std::u16string ViaVaListW(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string out = WinFormatV(format, args);
    va_end(args);
    return out;
}

// A scoped enum does not convert to int by itself, so the %u row that passes it shows that the
// formatter accepts enums by their value.
enum class Level { Info = 3 };

} // namespace

// The log and command formats of the suite, with the arguments their callers pass.
TEST(WinFormatTest, FormatsOfTheSuite) {
    // Needs more than 32 bits, so the %x row that prints it fails if the value is cut to the size
    // of an int.
    const void* pointer = reinterpret_cast<const void*>(uintptr_t{0x7ffd1234abcd});
    RunTable({
        {"service debug line prefix",
         [] {
             // The widths are minimums: 10 under %03x becomes 00a, while 0x1abc in the next row
             // keeps all four digits.
             return WinFormatW("[KYVERN][QL] (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ", 10, 2024, 3, 7, 9, 5, 4,
                               12);
         },
         "[KYVERN][QL] (ID:00a) 2024/03/07 09:05:04.012 : "},
        {"instance id above three digits", [] { return WinFormat("(ID:%03x)", 0x1abc); }, "(ID:1abc)"},
        {"memory allocation trace",
         [] {
             // The format literal is narrow, yet WinFormatW applies the wide dialect, so %S takes
             // the plain char strings.
             return WinFormatW("%S| *** Memory allocation (Ptr:%x) (Alloc:%lu) *** |Ver:%S|Ptr:%x|File:%S(%u)",
                               "KyvSetting", 0x1a2b3cu, 5ul, "1.0.0.0", 0x1a2b3cu, "Handle.cpp", 120u);
         },
         "KyvSetting| *** Memory allocation (Ptr:1a2b3c) (Alloc:5) *** |Ver:1.0.0.0|Ptr:1a2b3c|File:Handle.cpp(120)"},
        {"memory deallocation trace with a real pointer for %x",
         [&] {
             return WinFormatW("%S| *** Memory deallocation (Ptr:%x) (Alloc:%lu) *** |", "KyvSetting", pointer, 0ul);
         },
         "KyvSetting| *** Memory deallocation (Ptr:7ffd1234abcd) (Alloc:0) *** |"},
        {"library log line, wide format with a narrow %S",
         [] {
             // Six %s take char16_t text and the one %S takes a narrow string; swapping the two
             // kinds is what the dialect has to get right.
             return WinFormatW("%s%s%s%s%s%s%S%04d/%02d/%02d %02d:%02d:%02d.%03d%s", u"|", u"KYVERN", u"|",
                               u"KYVCOMMON", u"|", u"INFO", "|", 2024, 1, 2, 3, 4, 5, 6, u"|");
         },
         "|KYVERN|KYVCOMMON|INFO|2024/01/02 03:04:05.006|"},
        {"service message",
         [] { return WinFormatW("[%s] [Service] [Starting] {%s}", u"INFO   ", u"quillon::Service::Start"); },
         "[INFO   ] [Service] [Starting] {quillon::Service::Start}"},
        {"printer instance",
         [] {
             // String objects are passed as they are, without c_str(), which the typed entry
             // points accept and a C variadic call would not.
             return WinFormatW("[%s] [PrinterSupervisor] [Initializing] [fail] [Printer instance: \"%s\"] {%s}",
                               std::u16string(u"ERROR  "), std::u16string(u"Duvo Card Printer"),
                               std::u16string(u"quillon::PrinterSupervisor::Initialize"));
         },
         "[ERROR  ] [PrinterSupervisor] [Initializing] [fail] [Printer instance: \"Duvo Card Printer\"] "
         "{quillon::PrinterSupervisor::Initialize}"},
        {"session command", [] { return WinFormat("Psid;%d;%d", 0, 45); }, "Psid;0;45"},
        {"session id command", [] { return WinFormat("\x1bPr;%d;t\r", 3); }, "\x1bPr;3;t\r"},
        {"firmware block", [] { return WinFormat("Df;%lu;", 123456ul); }, "Df;123456;"},
        {"binary block", [] { return WinFormat("<BINARY Size=%lu>", size_t{2048}); }, "<BINARY Size=2048>"},
        {"printer data read failure",
         [] { return WinFormat("GetPrinterDataA failed (ret:%lx, sz:%lu, expected sz:%lu)", 0x7Au, 0ul, 4ul); },
         "GetPrinterDataA failed (ret:7a, sz:0, expected sz:4)"},
        {"pipe trace",
         [] { return WinFormat("[Send %ld bytes by named pipe %s (0x%08lx)]", 42L, "\\\\.\\pipe\\x", 0xE7ul); },
         "[Send 42 bytes by named pipe \\\\.\\pipe\\x (0x000000e7)]"},
        {"status time", [] { return WinFormat("[must read status] [forced] [wait:%.03f]", 1.5); },
         "[must read status] [forced] [wait:1.500]"},
        {"ink figures", [] { return WinFormat("PcPB:%.0lf ; Y:%.0lf ; M:%.0lf", 12.6, 0.4, 99.5); },
         "PcPB:13 ; Y:0 ; M:100"},
        {"status bytes", [] { return WinFormat("%02X%02X%02X", 0xAB, 0x05, uint8_t{0}); }, "AB0500"},
        {"upper hex", [] { return WinFormat("%X %0X %02x %03d %02d %04d", 48879, 255, 10, 7, -5, -5); },
         "BEEF FF 0a 007 -5 -005"},
        {"unsigned and long", [] { return WinFormat("%u %ld %lu %i", 3000000000u, -7L, 7ul, 12); },
         "3000000000 -7 7 12"},
        {"character, pointer, percent",
         [] { return WinFormat("%c|%p|%%|100%%", 'A', reinterpret_cast<void*>(uintptr_t{0x1234})); },
         "A|0000000000001234|%|100%"},
    });
}

// Covers how flags, width and precision combine. A precision on an integer sets the minimum digits
// and switches off zero padding: %05.2d of 3 gives "   03". A precision of 0 prints nothing for
// the value 0. In %#06x the 0x counts towards the width, so 255 becomes 0x00ff.
TEST(WinFormatTest, FlagsWidthPrecisionAndLengths) {
    // A star takes its number from the arguments before the value: width -4 means left-aligned in
    // 4, and precision -1 means no precision. The h lengths keep only the low bits, so 300 under
    // %hhd is 300 - 256 = 44, and 70000 under %hd is 70000 - 65536 = 4464.
    RunTable({
        {"plus and space", [] { return WinFormat("%+d|% d|%+d", 5, 5, -5); }, "+5| 5|-5"},
        {"left", [] { return WinFormat("%-5d|%-3s|%5s", 3, "a", "bc"); }, "3    |a  |   bc"},
        {"alternate", [] { return WinFormat("%#x %#X %#o %#x", 255, 255, 8, 0); }, "0xff 0XFF 010 0"},
        {"zero pad with alternate", [] { return WinFormat("%#06x", 255); }, "0x00ff"},
        {"precision of integers", [] { return WinFormat("%.5d|%.0d|%5.3d|%05.2d", 42, 0, 7, 3); },
         "00042||  007|   03"},
        {"star width and precision", [] { return WinFormat("%*d|%-*d|%*d|%.*f", 5, 42, 4, 7, -4, 7, 2, 3.14159); },
         "   42|7   |7   |3.14"},
        {"negative star precision is none", [] { return WinFormat("%.*s", -1, "abc"); }, "abc"},
        {"h and hh narrow the value", [] { return WinFormat("%hhd %hd %hu %hhx", 300, 70000, -1, 0x1ff); },
         "44 4464 65535 ff"},
        {"64-bit lengths",
         [] {
             // Mixes the Microsoft I64 prefix with the C forms ll and z; values beyond 32 bits
             // show that none of them is cut short.
             return WinFormat("%I64d %llu %zu %I64x", int64_t{-1234567890123}, std::numeric_limits<uint64_t>::max(),
                              size_t{9}, uint64_t{0xdeadbeefcafe});
         },
         "-1234567890123 18446744073709551615 9 deadbeefcafe"},
        {"values at their own width", [] { return WinFormat("%x %u %x", -1, -1, int64_t{-1}); },
         "ffffffff 4294967295 ffffffffffffffff"},
        {"floating forms", [] { return WinFormat("%e|%g|%08.3f|%5.1f|%G", 12345.678, 0.0001, -3.14159, 2.26, 1e-10); },
         "1.234568e+04|0.0001|-003.142|  2.3|1E-10"},
        {"signed char and bool", [] { return WinFormat("%d %d %u", static_cast<signed char>(-3), true, Level::Info); },
         "-3 1 3"},
    });
}

// Capital %S and %C take the width opposite to the format's own, while h, l and w fix the width
// whatever the dialect.
TEST(WinFormatTest, TextAndCharactersInBothDialects) {
    // Width and precision count characters, not bytes: %.2s of three accented letters keeps two
    // letters, which are four bytes, and %-4s of one accented letter adds three spaces.
    RunTable({
        {"narrow format, wide %S", [] { return WinFormat("%s/%S/%S", "n", u"wide \u00e9", std::wstring(L"w")); },
         "n/wide \u00e9/w"},
        {"wide format, narrow %S", [] { return WinFormatW("%s/%S", std::u16string(u"\u20ac"), std::string("n")); },
         "\u20ac/n"},
        {"hs and ls", [] { return WinFormat("%hs %ls %ws", "a", u"b", L"c"); }, "a b c"},
        {"precision counts characters",
         [] { return WinFormat("%.2s|%-4s|%3.1S", "\u00e9\u00e0\u00fc", "\u00e9", u"\u00e0\u00e9"); },
         "\u00e9\u00e0|\u00e9   |  \u00e0"},
        {"precision stops reading an unterminated buffer",
         [] {
             // Three characters in four bytes: %.3s must use all four and stop there, as a fifth
             // byte would lie outside the array.
             static const char narrow[4] = {'a', '\xC3', '\xA9', 'c'}; // "aéc", no terminator
             static const char16_t wide[2] = {u'x', u'y'};
             // wchar_t is a type of its own, distinct from char16_t, so the precision limit needs
             // a separate check for it.
             static const wchar_t wchars[2] = {L'v', L'w'};
             // The casts turn the arrays into plain pointers, which leaves the precision as the
             // only bound on reading.
             return WinFormat("%.3s|%.2S|%.2ls", static_cast<const char*>(narrow), static_cast<const char16_t*>(wide),
                              static_cast<const wchar_t*>(wchars));
         },
         "a\u00e9c|xy|vw"},
        {"narrow %c keeps bytes", [] { return WinFormat("%c%c", 0xC3, '\xA9'); }, "\u00e9"},
        {"wide %c is a code point", [] { return WinFormatW("%c|%C", 0xE9, 'x'); }, "\u00e9|x"},
        {"%C and %lc in a narrow format", [] { return WinFormat("%C%lc", 0x263A, u'\u00e9'); }, "\u263a\u00e9"},
        {"zero character writes nothing", [] { return WinFormat("[%c]", 0); }, "[]"},
        {"string views", [] { return WinFormat("%s", std::string_view("view")); }, "view"},
    });
    // Outside the table because this overload returns UTF-16 text, which the std::string in Case
    // cannot hold.
    EXPECT_EQ(WinFormatW(u"%s|%S|%d", u"wide", "narrow \u00e9", 7), u"wide|narrow \u00e9|7");
}

// What never reads garbage: missing arguments, wrong kinds, null strings.
TEST(WinFormatTest, SafeAgainstMissingAndWrongArguments) {
    // Its address is handed to %n below, and the check after the table shows that nothing was
    // stored through it.
    int untouched = 99;
    // A conversion without an argument prints nothing at all, not even its padding, so %5d adds no
    // spaces. Null text becomes (null) and still obeys the precision, giving (nu for %.3s. An
    // argument of another kind is printed by its real type or converted, as 3.9 under %d gives 3,
    // and an unknown conversion is copied as it stands.
    RunTable({
        {"missing arguments print nothing", [] { return WinFormat("a%db%sc%5d|%*d|"); }, "abc||"},
        {"extra arguments are ignored", [] { return WinFormat("%d", 1, 2, "x"); }, "1"},
        {"null narrow string",
         [] { return WinFormat("%s|%.3s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)); },
         "(null)|(nu"},
        {"null wide strings",
         [] {
             // The casts pick the char16_t and wchar_t cases; a bare nullptr has its own type and
             // its own row below.
             return WinFormatW("%s|%s", static_cast<const char16_t*>(nullptr), static_cast<const wchar_t*>(nullptr));
         },
         "(null)|(null)"},
        {"null pointer for %s", [] { return WinFormat("%s", nullptr); }, "(null)"},
        {"numbers for %s", [] { return WinFormat("%s %s %s %s %3s", 42, -3, 1.5, 'x', 7u); }, "42 -3 1.5 x   7"},
        {"text for numeric conversions prints the text",
         [] { return WinFormat("%d|%5x|%.2f|%p|%c", "abc", "ab", "pi", "t", std::string("s")); }, "abc|   ab|pi|t|s"},
        {"floating for %d truncates", [] { return WinFormat("%d %d %x", 3.9, -3.9, 255.0); }, "3 -3 ff"},
        {"integer for %f", [] { return WinFormat("%.1f %.0f", 2, 7u); }, "2.0 7"},
        {"%n writes nothing", [&] { return WinFormat("a%nb", &untouched); }, "ab"},
        {"unknown conversion stays", [] { return WinFormat("%y|%5k|%", 1); }, "%y|%5k|%"},
        {"width is capped", [] { return std::to_string(WinFormat("%99999999999d", 1).size()); },
         std::to_string(kMaxFieldWidth)},
    });
    EXPECT_EQ(untouched, 99);
}

TEST(WinFormatTest, VaListEntryReadsCTypes) {
    // 65537 under %hd keeps its low 16 bits and prints 1. A pointer prints as 16 upper-case hex
    // digits without 0x.
    EXPECT_EQ(ViaVaList(FormatDialect::Narrow, "%s=%d %S %lu %lld %zu %.2f %c %hd %p", "k", -4, u"w", 10ul, -5ll,
                        size_t{6}, 2.5, 'z', 65537, reinterpret_cast<void*>(uintptr_t{0xff})),
              "k=-4 w 10 -5 6 2.50 z 1 00000000000000FF");
    // The star reads 3 as the width and then 1 as the value, so two padding spaces follow the
    // literal one.
    EXPECT_EQ(ViaVaList(FormatDialect::Wide, "[%s] %S %*d", u"INFO   ", "n", 3, 1), "[INFO   ] n   1");
    EXPECT_EQ(ViaVaListW(u"%s|%S|%04d", u"w", "n", 42), u"w|n|0042");
    // A null format gives empty text instead of being read.
    EXPECT_EQ(ViaVaList(FormatDialect::Narrow, nullptr), "");
}
