/*
 * Builds a debug line from the host's shared prefix, puts this program's tag in place of the
 * host's, adds the formatted message and hands the whole line to the debug output in one call.
 */
#include "CentreDebugLogger.h"

#include "LinePrefix.h"
#include "platform/DebugOutput.h"

namespace quillonUI1 {

namespace {
std::atomic<int32_t> g_nextNumber{0};
// The shared prefix carries the properties host's tag; this program's lines carry its own.
constexpr char16_t kHostTag[] = u"[KYVERN][PGUI]";
constexpr char16_t kCentreTag[] = u"[KYVERN][QLUI]";
} // namespace

CentreDebugLogger::CentreDebugLogger() : number_(g_nextNumber.fetch_add(1)) {}

void CentreDebugLogger::SetOutputFile(const char16_t*) {
    enabled_ = false;
}

void CentreDebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_ || format == nullptr) {
        return;
    }
    std::u16string line = LinePrefix(number_);
    const std::u16string hostTag(kHostTag);
    // A prefix that does not begin with the host's tag is left as it is.
    if (line.compare(0, hostTag.size(), hostTag) == 0) {
        line.replace(0, hostTag.size(), kCentreTag);
    }
    std::u16string message = platform::WinFormatArgsW(format, args, count);
    // Only the message is cut, so the prefix and the line end are complete even for an overlong
    // text.
    if (message.size() > kMaxMessageLength) {
        message.resize(kMaxMessageLength);
    }
    line += message;
    line += u"\r\n";
    platform::OutputDebugLineW(line);
}

} // namespace quillonUI1
