#pragma once
// The centre window's debug logger: the host's line format (logger number, local time, message cut after
// 1023 characters, CR LF) under the tag "[KYVERN][QLUI]", written to the debug output. A new logger is
// disabled; the owner switches it before the first line. Log is safe from every thread.
#include "ILogger.h"

#include <atomic>
#include <cstdint>

namespace quillonUI1 {

class CentreDebugLogger : public ILogger {
public:
    static constexpr size_t kMaxMessageLength = 1023;

    // Takes the next number of the process-wide counter.
    CentreDebugLogger();
    ~CentreDebugLogger() override = default;

    // The debug output has no file to choose: ignores the path and disables output.
    void SetOutputFile(const char16_t* path) override;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }
    bool IsEnabled() override { return enabled_; }

private:
    int32_t number_;
    std::atomic<bool> enabled_{false};
};

} // namespace quillonUI1
