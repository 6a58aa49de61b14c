#pragma once
#include "Logger/ILogger.h"

#include <memory>
#include <string>

namespace platform {
class PipeClient;
class Waitable;
} // namespace platform

namespace quillon {

// Opens a client end of one of the service's pipes with the service's retry rules: a busy pipe is waited for
// (3000 ms, at most three time-outs), an absent or unready one is retried every 500 ms, at most 18 times.
// className names the caller in its log lines ("[%s] [<className>] [PIPE] [cannot open pipe code N] ...").
// Blocks at most about 12 s; returns null when it gave up or the stop event was signalled. Thread-safe.
std::unique_ptr<platform::PipeClient> OpenServicePipe(ILogger* logger, const char16_t* className,
                                                      const char16_t* method, const std::u16string& pipeName,
                                                      platform::Waitable* stopEvent);

} // namespace quillon
