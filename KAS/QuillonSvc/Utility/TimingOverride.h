#pragma once
// Pauses of the service that a test run may shorten through the environment; without the variable (as
// installed) the shipped value holds.
#include <cstdint>
#include <cstdlib>

namespace quillon {

// The pause before the printer connection manager starts, and between two passes over the spooler's printers.
constexpr const char* kStartPauseVariable = "KYVERN_CENTRE_START_PAUSE_MS";
constexpr const char* kPassIntervalVariable = "KYVERN_CENTRE_PASS_INTERVAL_MS";
// The pause of a print checkpoint after a recovery (a retried or automatically ended alert).
constexpr const char* kRecoverPauseVariable = "KYVERN_CENTRE_RECOVER_PAUSE_MS";

// The variable's value in milliseconds when it holds a whole number (0 included), else shipped.
inline uint32_t MillisecondsOr(const char* variable, uint32_t shipped) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text < '0' || *text > '9') {
        return shipped;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return (*end == '\0' && value <= 600000ul) ? static_cast<uint32_t>(value) : shipped;
}

} // namespace quillon
