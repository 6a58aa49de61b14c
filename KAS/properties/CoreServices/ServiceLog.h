#pragma once
// The log lines of the plug-in's components: the level text first, then the bracketed fields of the format,
// and the qualified method name last, through the host's logger when there is one.
#include "ILogger.h"

namespace coreservices {

inline constexpr const char16_t kLevelInfo[] = u"INFO   ";
inline constexpr const char16_t kLevelDebug[] = u"DEBUG  ";
inline constexpr const char16_t kLevelWarning[] = u"WARNING";
inline constexpr const char16_t kLevelError[] = u"ERROR  ";

// Writes format with the level, the further arguments and the method; nothing without a logger.
template <typename... Args>
void LogLine(quillonUI1::ILogger* logger, const char16_t* format, const char16_t* level, const char16_t* method,
             const Args&... args) {
    if (logger != nullptr) {
        logger->Log(format, level, args..., method);
    }
}

} // namespace coreservices
