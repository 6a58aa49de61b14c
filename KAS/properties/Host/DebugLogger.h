#pragma once
// The host's logger (and the centre window's, under its own tag): each line goes to the debug output
// (<root>/log/debug.log) in one write, prefixed with the tag, the logger's number and the local time, the
// message cut after 1023 characters, ended by CR LF.
// The debug output keeps the file open, so a line costs one append; nothing is held back, every line is in
// the file when Log returns.
// A new logger is disabled. Log is safe from every thread; Enable and Disable are plain writes made by the
// owner.
#include "../Include/ILogger.h"
#include "qtkit/DebugLines.h"

#include <atomic>
#include <cstdint>

namespace quillonUI1 {

class DebugLogger : public ILogger {
public:
    // The longest message a line carries; the rest is dropped without a mark.
    static constexpr size_t kMaxMessageLength = qtkit::kMaxDebugMessageLength;
    // The properties host's tag.
    static constexpr const char16_t* kHostTag = u"[KYVERN][PGUI]";

    // Takes the next number of the process-wide counter (0 for the first logger). The tag (a static text)
    // begins every line.
    explicit DebugLogger(const char16_t* tag = kHostTag);
    ~DebugLogger() override;
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    // Ignores the path and disables output: the debug output has no file to choose.
    void SetOutputFile(const char16_t* path) override;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }
    bool IsEnabled() override { return enabled_; }

    int32_t GetNumber() const { return number_; }
    // Sets the counter that the next logger's number is taken from (tests of the number's form).
    static void SetNextNumber(int32_t number);

private:
    const char16_t* tag_;
    int32_t number_;
    std::atomic<bool> enabled_{false};
};

} // namespace quillonUI1
