#pragma once
// What the designed platform sends to the debugger: appended one line at a time to <root>/log/debug.log, and
// also to standard error when KYVERN_DEBUG_STDERR=1. Thread- and process-safe (one O_APPEND write a line).
#include <string>

namespace platform {

constexpr const char* kDebugStderrVariable = "KYVERN_DEBUG_STDERR";

// Writes one line; a trailing newline is added when missing. Never fails visibly and never throws: a line that
// cannot be written (no memory left to form it, say) is dropped.
void OutputDebugLine(const std::string& line) noexcept;

// UTF-16 text, converted to UTF-8.
void OutputDebugLineW(const std::u16string& line) noexcept;

// Joins the parts (C strings or std::strings) into one line and writes it; never throws, also where forming the
// line needs memory there is none of (the line is dropped then). For catch handlers and failure paths.
template <typename... Parts> void OutputDebugParts(const Parts&... parts) noexcept {
    try {
        std::string line;
        (line.append(parts), ...);
        OutputDebugLine(line);
    } catch (...) {
    }
}

} // namespace platform
