#pragma once
// How the settings library logs: every line goes through KyvBase_PrintLog in the library's message form
// "%S| *** <text> *** |Ver:%S|Ptr:%x|File:%S(%u)" (library tag, the text with its own arguments, version,
// address of the object that logs, source file and line). Failures at level 3, warnings 4, traces 6.
#include "KyvBase.h"

#include <cstdint>

namespace KyvSettingInternal {

inline constexpr const char kLibraryTag[] = "KyvSetting";
inline constexpr const char kLibraryVersion[] = "3.20.0.254";

// The address as the line's "%x" prints it (the low 32 bits).
inline unsigned LogAddress(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object));
}

} // namespace KyvSettingInternal

// text is a string literal; its arguments follow it and must match its conversions (narrow texts as %S).
#define KYVSETTING_LOG(level, object, text, ...)                                                                       \
    KyvBase_PrintLog((level), u"%S| *** " text u" *** |Ver:%S|Ptr:%x|File:%S(%u)", ::KyvSettingInternal::kLibraryTag,  \
                     ##__VA_ARGS__, ::KyvSettingInternal::kLibraryVersion, ::KyvSettingInternal::LogAddress(object),   \
                     __FILE__, static_cast<unsigned>(__LINE__))
