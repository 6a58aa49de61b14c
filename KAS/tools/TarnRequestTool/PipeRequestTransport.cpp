#include "PipeRequestTransport.h"

#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <cstdio>
#include <memory>
#include <new>

namespace tarnrequest {

namespace {

// How long one wait for a free pipe instance lasts.
constexpr uint32_t kBusyWaitMs = 5000;

TransportStatus Fail(const char* message) {
    std::fputs(message, stderr);
    return TransportStatus::kFailed;
}

} // namespace

PipeRequestTransport::PipeRequestTransport(std::string pipeName) : pipeName_(std::move(pipeName)) {}

TransportStatus PipeRequestTransport::Exchange(const std::string& request, uint32_t answerSize, std::string* answer) {
    answer->clear();
    std::unique_ptr<platform::PipeClient> pipe;
    while (true) {
        uint32_t error = 0;
        pipe = platform::PipeClient::Open(pipeName_, platform::kPipeOpenTimeoutMs, &error);
        if (pipe) {
            break;
        }
        if (error != platform::kErrorPipeBusy || !platform::WaitNamedPipe(pipeName_, kBusyWaitMs)) {
            return Fail("Could not open pipe\n");
        }
    }
    if (!pipe->SetReadMode(platform::PipeReadMode::Message)) {
        return Fail("SetNamedPipeHandleState failed\n");
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[answerSize]);
    if (!buffer) {
        return Fail("Error memory allocation\n");
    }
    size_t read = 0;
    const bool answered = pipe->Transact(request.data(), request.size(), buffer.get(), answerSize, &read) ||
                          platform::GetLastError() == platform::kErrorMoreData;
    pipe->Close();
    if (!answered) {
        return Fail("TransactNamedPipe failed\n");
    }
    answer->assign(buffer.get(), read);
    return TransportStatus::kOk;
}

} // namespace tarnrequest
