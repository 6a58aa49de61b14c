#pragma once
// A logger that writes nothing: SetUpdateCheck prints nothing while it works, so its client's log lines go
// nowhere. Its enabled query answers true, so the client formats as it would for a real logger.
#include "ILogger.h"

namespace swupdcheck {

class NullLogger : public ILogger {
public:
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    bool IsEnabled() const override;
};

} // namespace swupdcheck
