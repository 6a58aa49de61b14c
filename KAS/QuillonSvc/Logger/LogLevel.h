#pragma once
// The level texts that open every message of the centre service: exactly seven characters each, so the
// bracketed fields of the debug log line up.
namespace quillon {

constexpr const char16_t* kLevelInfo = u"INFO   ";
constexpr const char16_t* kLevelError = u"ERROR  ";
constexpr const char16_t* kLevelDebug = u"DEBUG  ";
constexpr const char16_t* kLevelWarning = u"WARNING";

} // namespace quillon
