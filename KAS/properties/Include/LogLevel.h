#pragma once
// The level texts of the properties host's log lines, seven characters each, the first argument of every line.
namespace quillonUI1 {

constexpr const char16_t* kLevelInfo = u"INFO   ";
constexpr const char16_t* kLevelDebug = u"DEBUG  ";
constexpr const char16_t* kLevelError = u"ERROR  ";
constexpr const char16_t* kLevelWarning = u"WARNING";

} // namespace quillonUI1
