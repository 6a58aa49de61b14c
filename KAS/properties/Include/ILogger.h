#pragma once
// The properties host's logger, shared with every plug-in it loads: the plug-ins call it on the host's
// object, so the operations keep this order. A line's format is a wide printf format of bracketed fields,
// the level text first ("INFO   ", "DEBUG  ", "WARNING", "ERROR  ") and the qualified method name last in
// braces, as in "[%s] [Info01BehaviorManager] [Post] [fail] {%s}". Formats are read in the wide dialect of
// platform/WinFormat.h ("%s" wide text, "%S" narrow text), never by the C library.
//
// Components keep a non-owning pointer; a null logger means no logging.
#include "platform/WinFormat.h"

#include <cstddef>

namespace quillonUI1 {

class ILogger {
public:
    // Chooses the output file (what that means is the implementation's).
    virtual void SetOutputFile(const char16_t* path) = 0;

    // Formats and writes one line when output is enabled.
    template <typename... Args> void Log(const char16_t* format, const Args&... args) {
        const platform::FormatArg list[sizeof...(Args) + 1] = {platform::FormatArg(args)..., platform::FormatArg()};
        LogArgs(format, list, sizeof...(Args));
    }
    // The same with the arguments already gathered (what Log calls).
    virtual void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) = 0;

    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() = 0;

    virtual ~ILogger() = default;
};

} // namespace quillonUI1
