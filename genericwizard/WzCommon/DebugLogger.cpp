/*
 * Numbers each logger from a process-wide counter and passes lines on to the debug output while
 * the enabled flag is set.
 */
#include "DebugLogger.h"

#include "qtkit/DebugLines.h"

namespace wizard {

namespace {
std::atomic<int32_t> g_instances{0};
constexpr char16_t kTag[] = u"[KYVERN][WZ]";
} // namespace

// The atomic increment keeps numbers distinct when threads create loggers together.
DebugLogger::DebugLogger() : id_(g_instances++) {}

bool DebugLogger::Initialize(int) {
    enabled_ = false;
    return true;
}

void DebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_) {
        return;
    }
    // A missing format gives the prefix alone.
    qtkit::WriteDebugLine(kTag, id_, format ? format : u"", args, count);
}

} // namespace wizard
