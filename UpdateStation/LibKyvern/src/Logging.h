#pragma once
// The library's log statement: KYVLOG(level) << values; the line is written when the statement ends. Levels
// are POCO's: 3 errors, 7 steps and calls, 8 detail.
#include "LogHelper.h"

namespace kyvio {

// The component every line of the library is logged under.
constexpr const char kLogComponent[] = "LibKyvern";

constexpr int kLogError = 3;
constexpr int kLogDebug = 7;
constexpr int kLogTrace = 8;

} // namespace kyvio

#define KYVLOG(level) ::kyvcore::LogHelper(::kyvio::kLogComponent, (level), __FILE__, __LINE__).stream()
#define KYVLOG_HELPER(level) ::kyvcore::LogHelper(::kyvio::kLogComponent, (level), __FILE__, __LINE__)
