#pragma once

namespace kyvdiscovery {

// The logger every message of the discovery tool goes through.
constexpr const char* kLoggerName = "KYVDISCOVERY";

} // namespace kyvdiscovery
