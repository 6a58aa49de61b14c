#pragma once
// The wizards' logger: one line a call to the debug output, "[KYVERN][WZ] (ID:%03x) yyyy/mm/dd hh:mm:ss.mmm : "
// then the message (cut to 1023 characters) and "\r\n". Off until Enable. Log may be called from any thread.
#include "ILogger.h"

#include <atomic>
#include <cstdint>

namespace wizard {

class DebugLogger : public ILogger {
public:
    static constexpr size_t kMaxMessageCharacters = 1023;

    // Takes the next instance number of the process (the first logger is 0).
    DebugLogger();

    bool Initialize(int unused) override;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }
    bool IsEnabled() const override { return enabled_; }

    int32_t Id() const { return id_; }

private:
    int32_t id_;
    std::atomic<bool> enabled_{false};
};

} // namespace wizard
