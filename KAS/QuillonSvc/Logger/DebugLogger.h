#pragma once
// The centre service's debug logger: one line to the debug output per message, with the prefix
// "[KYVERN][QL] (ID:%03x) yyyy/mm/dd hh:mm:ss.mmm : " (the logger's instance ID and the local time).
#include "Logger/ILogger.h"

#include <atomic>
#include <cstdint>

namespace quillon {

class DebugLogger : public ILogger {
public:
    // The longest message (UTF-16 units) written; a longer one is written as an empty message after the prefix.
    static constexpr size_t kMaxMessageLength = 1023;

    // Takes the next instance ID of the process (0 for the first logger). Output starts disabled; the creator
    // switches it with Enable or Disable.
    DebugLogger();
    ~DebugLogger() override = default;
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    void SetOutputFile(const std::u16string& fileName) override;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override;
    void Disable() override;

    int32_t GetInstanceId() const { return instanceId_; }
    bool IsEnabled() const override { return enabled_.load() != 0; }

    // The line a message gives at the given local time, without the line end (what LogArgs sends). For tests
    // and for callers that need the exact text.
    std::u16string FormatLine(const char16_t* format, const platform::FormatArg* args, size_t count) const;

private:
    const int32_t instanceId_;
    std::atomic<int32_t> enabled_{0};
};

} // namespace quillon
