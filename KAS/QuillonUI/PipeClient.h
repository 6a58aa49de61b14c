#pragma once
// The connection engine of the centre's notification pipe: a worker thread that opens the pipe, announces
// the client kind (its first message, a 32-bit little-endian integer), reads one message at a time, gives
// each to the sink, optionally writes the sink's answer, and reconnects after a pause until it is stopped.
//
// The stop event is part of every wait (open, wait for an instance, the retry pauses, reads, writes), so Stop
// ends the worker promptly wherever it is; Stop then waits for it without a deadline. The sink is called on
// the worker thread and must not wait for the thread that calls Stop. Start, Stop and destruction happen on
// the owner's thread.
#include "GenericThreadManager.h"
#include "IPipeClientEvent.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class PipeClient;
}

namespace quillonUI1 {

class IPipeClient {
public:
    // Starts the worker; 0 when already started or the thread does not start, else 1.
    virtual int Start(int32_t firstMessage, int reconnectDelayMs, int answerMode, int sizeMode, size_t bufferSize) = 0;
    // Stops the worker and waits until it has ended.
    virtual void Stop() = 0;
    virtual ~IPipeClient() = default;
};

class PipeClient : public IPipeClient, public GenericThreadManager {
public:
    // Answer modes: write the sink's answer after each message, or never.
    static constexpr int kAnswerAlways = 2;
    // Size modes: a message counts only at exactly the buffer size, or at any size up to it.
    static constexpr int kSizeExact = 1;
    static constexpr int kSizeAny = 2;

    // Opening gives up after this many not-found retries of 500 ms, or four 3000 ms busy waits.
    static constexpr int kNotFoundRetries = 18;
    static constexpr int kBusyTimeouts = 4;
    static constexpr uint32_t kRetryPauseMs = 500;
    static constexpr uint32_t kBusyWaitMs = 3000;
    // A write that has not gone through in this time ends the connection.
    static constexpr uint32_t kWriteTimeoutMs = 9900;

    // sink and logger are not owned; pipeName is "\\.\pipe\NAME".
    PipeClient(ILogger* logger, IPipeClientEvent* sink, const QString& pipeName);
    ~PipeClient() override;

    int Start(int32_t firstMessage, int reconnectDelayMs, int answerMode, int sizeMode, size_t bufferSize) override;
    void Stop() override;

protected:
    void ThreadProcessing() override;

private:
    // One connection: open, announce, read until the pipe ends or a stop.
    void ManageCommunication();
    bool WriteMessage(platform::PipeClient& pipe, const uint8_t* data, size_t size);
    bool SizeAccepted(size_t moved, size_t wanted) const;
    void FailOpen(const char16_t* format, uint32_t error, bool withError);

    IPipeClientEvent* sink_;
    std::string pipeName_;
    int started_ = 0;
    int32_t firstMessage_ = 0;
    int reconnectDelayMs_ = 2000;
    int answerMode_ = 0;
    int sizeMode_ = 0;
    std::vector<uint8_t> buffer_;
};

class FactoryPipeClient {
public:
    // A new client owned by the caller; null when it cannot be allocated.
    static std::unique_ptr<IPipeClient> Build(ILogger* logger, IPipeClientEvent* sink, const QString& pipeName);
};

} // namespace quillonUI1
