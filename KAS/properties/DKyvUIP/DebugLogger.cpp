#include "DebugLogger.h"

#include "LinePrefix.h"
#include "platform/DebugOutput.h"

namespace quillonUI1 {

namespace {
std::atomic<int32_t> g_nextNumber{0};
}

DebugLogger::DebugLogger() : number_(g_nextNumber.fetch_add(1)) {}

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
    std::u16string line = LinePrefix(number_);
    std::u16string message = platform::WinFormatArgsW(format, args, count);
    if (message.size() > kMaxMessageLength) {
        message.resize(kMaxMessageLength);
    }
    line += message;
    line += u"\r\n";
    platform::OutputDebugLineW(line);
}

} // namespace quillonUI1
