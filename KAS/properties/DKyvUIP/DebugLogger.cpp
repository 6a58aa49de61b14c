#include "DebugLogger.h"

#include "LinePrefix.h"
#include "platform/DebugOutput.h"
#include "platform/Text.h"

namespace quillonUI1 {

namespace {

std::atomic<int> g_nextNumber{0};

} // namespace

DebugLogger::DebugLogger() : number_(g_nextNumber.fetch_add(1)) {}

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
    try {
        std::u16string line = LinePrefix(number_);
        std::u16string message = platform::WinFormatArgsW(format, args, count);
        if (message.size() > kMaxMessageLength) {
            message.resize(kMaxMessageLength);
        }
        line += message;
        line += u"\r\n";
        platform::OutputDebugLineW(line);
    } catch (...) {
        // A line that cannot be formed (no memory left) is dropped, as the debug output drops it.
    }
}

} // namespace quillonUI1
