#pragma once
// The library's log lines: KyvBase_PrintLog with the wide format "%S| *** " + text + " *** |Ver:%S|Ptr:%x|
// File:%S(%u)", filled with the component tag, the text's own arguments, the version, the address of the
// object that logs, the source file and the line. Failures go out at level 3, traces at level 6.
//
//   KYVMCL_LOG(kLogFailure, this, u"OpenDevice failed (%s) : error (%d)", name, error);
//
// text must be a UTF-16 literal (u"..."); in it "%s" takes a UTF-16 text (const char16_t*) and "%S" a narrow
// one. Thread-safe; never throws.
#include "Constants.h"
#include "KyvBase.h"

#include <cstdint>
#include <string>

namespace KyvMclInternal {

constexpr int kLogFailure = KYVBASE_LOG_ERROR;
constexpr int kLogWarning = KYVBASE_LOG_WARNING;
constexpr int kLogTrace = KYVBASE_LOG_DEBUG;

extern const char kComponentTag[];

// The address of an object as the log lines show it ("Ptr:%x": its low 32 bits).
inline unsigned LogPointer(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object) & 0xFFFFFFFFu);
}

// Bytes as upper-case hexadecimal text, two digits a byte ("%02X" each).
std::u16string HexText(const uint8_t* bytes, size_t count);

// Narrow bytes (Windows-1252 text, control characters kept) as UTF-16, for log lines. Never throws: a text
// that cannot be converted gives an empty one.
std::u16string LogText(const char* bytes, size_t count);

} // namespace KyvMclInternal

// __FILE__ is the source path below the library's folder (the build maps the prefix away).
#define KYVMCL_LOG(level, object, text, ...)                                                                           \
    KyvBase_PrintLog((level), u"%S| *** " text u" *** |Ver:%S|Ptr:%x|File:%S(%u)", KyvMclInternal::kComponentTag,      \
                     ##__VA_ARGS__, KyvMclInternal::kVersion, KyvMclInternal::LogPointer(object), __FILE__,            \
                     static_cast<unsigned>(__LINE__))
