/*
 * Sends one request over a message pipe and hands back the answer; failures in the exchange are
 * printed on standard error and returned as a status. Exchange checks that the machine serves this
 * user, waits for a pipe instance, switches to message mode and makes a single transaction.
 */
#include "PipeRequestTransport.h"

#include "../MachineUser.h"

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
    // Emptied first, so a failed call leaves no old answer behind.
    answer->clear();
    if (!kyvtools::MachineServesUser("TarnRequestTool", "Could not open pipe " + pipeName_)) {
        return TransportStatus::kNotMember;
    }
    std::unique_ptr<platform::PipeClient> pipe;
    while (true) {
        uint32_t error = 0;
        pipe = platform::PipeClient::Open(pipeName_, platform::kPipeOpenTimeoutMs, &error);
        if (pipe) {
            break;
        }
        // A busy pipe alone is waited for; any other error ends the loop at once. There is no
        // limit on the rounds as long as each wait succeeds, and the message reports the error of
        // the open, not of the wait.
        if (error != platform::kErrorPipeBusy || !platform::WaitNamedPipe(pipeName_, kBusyWaitMs)) {
            const char* why = error == platform::kErrorFileNotFound ? ": no service serves that pipe"
                              : error == platform::kErrorAccessDenied
                                  ? ": access denied, the pipe serves root and the members of the group kyvern"
                                  : "";
            std::fprintf(stderr, "Could not open pipe: %s (error %u%s)\n", pipeName_.c_str(), error, why);
            return TransportStatus::kFailed;
        }
    }
    // Windows refuses a pipe transaction on a handle that is not in message read mode.
    if (!pipe->SetReadMode(platform::PipeReadMode::Message)) {
        return Fail("SetNamedPipeHandleState failed\n");
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[answerSize]);
    if (!buffer) {
        return Fail("Error memory allocation\n");
    }
    size_t read = 0;
    // More data means the answer is longer than the buffer: its first answerSize bytes are kept
    // and the call still succeeds. The error is read before Close, which could replace it.
    const bool answered = pipe->Transact(request.data(), request.size(), buffer.get(), answerSize, &read) ||
                          platform::GetLastError() == platform::kErrorMoreData;
    pipe->Close();
    if (!answered) {
        return Fail("TransactNamedPipe failed\n");
    }
    // Assigned by length, so zero bytes inside the answer are kept.
    answer->assign(buffer.get(), read);
    return TransportStatus::kOk;
}

} // namespace tarnrequest
