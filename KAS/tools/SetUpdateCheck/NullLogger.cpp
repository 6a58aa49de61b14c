/*
 * Drops each message before it is formatted, while reporting itself as enabled.
 */
#include "NullLogger.h"

namespace swupdcheck {

void NullLogger::LogArgs(const char16_t*, const platform::FormatArg*, size_t) {}

bool NullLogger::IsEnabled() const {
    return true;
}

} // namespace swupdcheck
