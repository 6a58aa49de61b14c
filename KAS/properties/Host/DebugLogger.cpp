/*
 * Passes the lines of an enabled logger to the shared debug output, under a tag and number fixed
 * at construction.
 */
#include "DebugLogger.h"

namespace quillonUI1 {

namespace {

std::atomic<int> g_nextNumber{0};

} // namespace

// fetch_add returns the value before the increment: after SetNextNumber(7) the next logger gets 7
// and the following one 8.
DebugLogger::DebugLogger(const char16_t* tag) : tag_(tag), number_(g_nextNumber.fetch_add(1)) {}

DebugLogger::~DebugLogger() = default;

void DebugLogger::SetNextNumber(int32_t number) {
    g_nextNumber = number;
}

void DebugLogger::SetOutputFile(const char16_t*) {
    enabled_ = false;
}

void DebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_ || format == nullptr) {
        return;
    }
    qtkit::WriteDebugLine(tag_, number_, format, args, count);
}

} // namespace quillonUI1
