/*
 * Opens a message-mode pipe to the broker, announces the SDK flow and then exchanges SDKComMessage
 * records over it. The constructor reports no error: if a step fails, pipe_ stays null and Write
 * and Read return false. A failed write or read also drops the pipe for good, so going on takes a
 * new BrokerConnection.
 */
#include "BrokerConnection.h"

#include "platform/NamedPipe.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace coreservices {

namespace {

// The pauses add up to at most 9 times 500 ms, or 4.5 seconds; the timed-out waits are limited
// separately, to 4 of 3 seconds each.
constexpr int kMaxPauses = 9;
constexpr int kPauseMs = 500;
constexpr int kMaxWaitTimeouts = 4;
constexpr uint32_t kWaitMs = 3000;
constexpr uint32_t kWriteTimeoutMs = 30000;

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
}

// Tries to open, then waits for a free instance and tries again. While the pipe does not exist,
// each round costs one pause, so the tenth failed open returns null.
std::unique_ptr<platform::PipeClient> OpenBrokerPipe(const std::string& name, BrokerConnection::Retry retry) {
    int pauses = 0;
    int timeouts = 0;
    for (;;) {
        uint32_t error = platform::kErrorSuccess;
        std::unique_ptr<platform::PipeClient> pipe =
            platform::PipeClient::Open(name, platform::kPipeOpenTimeoutMs, &error);
        if (pipe != nullptr) {
            return pipe;
        }
        if (error != platform::kErrorPipeBusy && !(error == platform::kErrorFileNotFound && pauses < kMaxPauses)) {
            return nullptr;
        }
        // An instance became free, but another client may take it first, so the open is simply
        // tried again without using up a pause.
        if (platform::WaitNamedPipe(name, kWaitMs)) {
            continue;
        }
        uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            if (++timeouts >= kMaxWaitTimeouts) {
                return nullptr;
            }
            continue;
        }
        // With kChunked, an unexpected wait error ends the attempt at once; otherwise it is
        // treated like a missing pipe and paused for.
        if (waitError != platform::kErrorFileNotFound && retry == BrokerConnection::Retry::kChunked) {
            return nullptr;
        }
        // Every failed wait counts toward the pause limit, whatever its error.
        if (pauses >= kMaxPauses) {
            return nullptr;
        }
        Pause();
        ++pauses;
    }
}

} // namespace

BrokerConnection::BrokerConnection(const std::u16string& pipeName, Retry retry, int answerTimeoutMs)
    : answerTimeoutMs_(answerTimeoutMs) {
    std::unique_ptr<platform::PipeClient> pipe = OpenBrokerPipe(platform::Utf16ToUtf8(pipeName), retry);
    if (pipe == nullptr || !pipe->SetReadMode(platform::PipeReadMode::Message)) {
        return;
    }
    // The flow goes out as four bytes, low byte first, before any record; the cast keeps only the
    // low byte of kFlowSdk.
    const uint8_t flow[4] = {static_cast<uint8_t>(centrepipes::kFlowSdk), 0, 0, 0};
    size_t written = 0;
    if (!pipe->Write(flow, sizeof(flow), &written, kWriteTimeoutMs) || written != sizeof(flow)) {
        return;
    }
    // Assigned last, so that a pipe whose set-up failed halfway is closed on return and never used
    // for records.
    pipe_ = std::move(pipe);
}

BrokerConnection::~BrokerConnection() = default;

bool BrokerConnection::Write(const centrepipes::SDKComMessage& record) {
    if (pipe_ == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes = record.Encode();
    size_t written = 0;
    if (!pipe_->Write(bytes.data(), bytes.size(), &written, kWriteTimeoutMs) || written != bytes.size()) {
        pipe_.reset();
        return false;
    }
    return true;
}

bool BrokerConnection::Read(centrepipes::SDKComMessage* record) {
    if (pipe_ == nullptr) {
        return false;
    }
    uint8_t bytes[centrepipes::kSdkMessageSize];
    size_t read = 0;
    // An answer time-out of zero or less means waiting without limit.
    uint32_t timeout = answerTimeoutMs_ > 0 ? static_cast<uint32_t>(answerTimeoutMs_) : platform::kInfinite;
    if (!pipe_->Read(bytes, sizeof(bytes), &read, timeout) ||
        !centrepipes::SDKComMessage::Decode(bytes, read, record)) {
        // After a time-out the late answer could still arrive and be taken for the reply to the
        // next request, so the pipe is not reused.
        pipe_.reset();
        return false;
    }
    return true;
}

// The record is both request and answer: a successful read replaces its contents. If the write
// fails, it is left as it was.
bool BrokerConnection::Exchange(centrepipes::SDKComMessage* record) {
    return Write(*record) && Read(record);
}

} // namespace coreservices
