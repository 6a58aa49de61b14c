#pragma once
// Opening a pipe of the centre service (its broker pipe or its notification pipe) the way every client of the
// centre does: an absent pipe is tried again up to nine times 250 ms apart, a busy one is waited for up to four
// times 3000 ms, then the handle is switched to message read mode.
//
// Each failure writes one debug line (level 7) that starts with "[ThreadID: %d] " and the caller's prefix
// ("[Class] [Operation]"), followed by "[PIPE] [cannot open pipe code N]" and, for codes 2 to 4, the error.
// Blocks the calling thread; the waits and sleeps end early when one of stopEvents is signalled (pass only
// manual-reset events, which a wait does not consume).
#include "platform/PipeClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Waitable;
}

namespace Tarn {

enum class CentrePipeOpen {
    Opened,     // open and in message read mode
    NotOpened,  // the pipe could not be opened (or a stop event ended the attempts)
    ModeFailed, // opened, but message read mode could not be set (the handle is closed again)
};

// Why the attempts to open ended without a handle: the code N of the debug line ("cannot open pipe code N": 1 the
// pipe stayed absent, 2 the open failed otherwise, 3 a wait for the pipe failed, 4 the pipe stayed busy; 0 when
// a stop event ended the attempts or the pipe opened) and the system error code of that failure.
struct CentrePipeFailure {
    int code = 0;
    uint32_t error = 0;
};

// The pause between two attempts: true once ms milliseconds have passed, false when the attempts must end.
using CentrePipePause = std::function<bool(uint32_t ms)>;

// The open handle, or null with *outcome telling why (and *failure, when given, which failure it was).
// pipeName: "\\.\pipe\NAME". pause, when given, makes the pauses between attempts instead of a wait on
// stopEvents.
std::unique_ptr<platform::PipeClient> OpenCentrePipe(const std::string& pipeName, const std::u16string& logPrefix,
                                                     CentrePipeOpen* outcome,
                                                     const std::vector<platform::Waitable*>& stopEvents = {},
                                                     CentrePipeFailure* failure = nullptr,
                                                     const CentrePipePause& pause = {});

} // namespace Tarn
