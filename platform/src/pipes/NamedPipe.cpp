#include "platform/NamedPipe.h"

#include "PipeIo.h"
#include "PipeName.h"

#include "platform/PipeWire.h"
#include "platform/WinError.h"

namespace platform {

namespace {

// The longest wait for the answer to a wait with the server's default time-out, whose length only the
// server knows.
constexpr uint32_t kDefaultWaitBoundMs = 60000;

bool Finish(bool ok, uint32_t error) {
    SetLastError(error);
    return ok;
}

} // namespace

bool PipeSocketPath(const std::string& name, std::string* path, uint32_t* error) {
    PipeLocation location;
    uint32_t result = kErrorSuccess;
    bool ok = ResolvePipeName(name, &location, &result);
    if (ok && path != nullptr) {
        *path = location.path;
    }
    if (error != nullptr) {
        *error = result;
    }
    return ok;
}

bool WaitNamedPipe(const std::string& name, uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents) {
    uint32_t result = CheckStopEvents(stopEvents);
    if (result != kErrorSuccess) {
        return Finish(false, result);
    }
    PipeLocation location;
    if (!ResolvePipeName(name, &location, &result)) {
        return Finish(false, result);
    }
    UniqueFd fd = ConnectPipeSocket(location.path, &result);
    if (!fd.Valid()) {
        return Finish(false, result);
    }
    // The acceptor answers when an instance listens or when the time is up (it alone knows its default).
    Deadline deadline(timeoutMs == kPipeWaitDefault ? kDefaultWaitBoundMs : timeoutMs);
    PipeRequest request;
    request.request = kPipeRequestWait;
    request.timeoutMs = timeoutMs;
    PipeHello hello;
    result = ExchangeHello(fd.Get(), request, deadline, stopEvents, &hello);
    if (result != kErrorSuccess) {
        return Finish(false, result);
    }
    result = hello.result == kErrorSuccess ? kErrorSuccess : HelloFailure(hello.result);
    return Finish(result == kErrorSuccess, result);
}

} // namespace platform
