#pragma once
// The service's one debug logger, created at program entry and deleted at exit. Factories hand it to the
// objects they create; code without a logger of its own reaches it here.
#include "Logger/ILogger.h"

namespace quillon {

// The logger set by SetGlobalLogger, or null (then nothing is logged). Thread-safe.
ILogger* GlobalLogger();

// Sets the process-wide logger (not owned; the caller keeps it alive while it is set). Null clears it.
void SetGlobalLogger(ILogger* logger);

} // namespace quillon
