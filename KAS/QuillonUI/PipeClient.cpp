/*
 * Keeps a client connected to a named pipe from a worker thread: it opens the pipe, announces
 * itself, then reads, delivers and perhaps answers messages until something fails.
 * ManageCommunication handles one connection and simply returns at its end; ThreadProcessing
 * pauses and calls it again until a stop. Start stores the settings and sizes the buffer before
 * the thread exists, and the worker uses them from then on. The sink hears of a pipe that could
 * not be opened or set up, but not of an open connection that ends later.
 */
#include "PipeClient.h"

#include "../properties/Include/ILogger.h"
#include "../properties/Include/LogLevel.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/WinError.h"
#include "centrepipes/LittleEndian.h"

#include <new>

namespace quillonUI1 {

namespace {
constexpr char16_t kMethod[] = u"quillonUI1::PipeClient::ManageCommunication";
}

std::unique_ptr<IPipeClient> FactoryPipeClient::Build(ILogger* logger, IPipeClientEvent* sink,
                                                      const QString& pipeName) {
    return std::unique_ptr<IPipeClient>(new (std::nothrow) PipeClient(logger, sink, pipeName));
}

PipeClient::PipeClient(ILogger* logger, IPipeClientEvent* sink, const QString& pipeName)
    : GenericThreadManager(logger), sink_(sink), pipeName_(pipeName.toStdString()) {}

PipeClient::~PipeClient() {
    if (StopEvent() == nullptr && logger_ != nullptr) {
        logger_->Log(u"[%s] Invalid handle {%s}", kLevelError, u"quillonUI1::PipeClient::~PipeClient");
    }
    // Must run here, while the members are still alive: the worker uses the buffer, the sink
    // pointer and this class's ThreadProcessing.
    Stop();
}

int PipeClient::Start(int32_t firstMessage, int reconnectDelayMs, int answerMode, int sizeMode, size_t bufferSize) {
    if (started_ != 0 || StopEvent() == nullptr) {
        return 0;
    }
    // An event left signalled by an earlier run would make the new worker leave its loop at once.
    StopEvent()->Reset();
    firstMessage_ = firstMessage;
    reconnectDelayMs_ = reconnectDelayMs;
    answerMode_ = answerMode;
    sizeMode_ = sizeMode;
    // The size is the longest message that can be read and, in exact mode, the only length
    // accepted.
    buffer_.assign(bufferSize, 0);
    if (!StartThread()) {
        return 0;
    }
    started_ = 1;
    return 1;
}

void PipeClient::Stop() {
    if (started_ == 0) {
        return;
    }
    TerminateThread();
    started_ = 0;
}

void PipeClient::ThreadProcessing() {
    while (!StopRequested()) {
        ManageCommunication();
        // The pause follows a failed opening and a broken connection alike; true means a stop was
        // requested during it.
        if (WaitForStop(static_cast<unsigned>(reconnectDelayMs_))) {
            break;
        }
    }
}

// Serves reads (wanted is the buffer size) and writes (wanted is the message size). With 900 of
// 968 bytes moved, kSizeExact refuses and kSizeAny accepts; a mode that is neither refuses
// everything.
bool PipeClient::SizeAccepted(size_t moved, size_t wanted) const {
    return sizeMode_ == kSizeExact ? moved == wanted : sizeMode_ == kSizeAny;
}

// The arguments must match the format: level and method name, with the error number between them
// when withError is true.
void PipeClient::FailOpen(const char16_t* format, uint32_t error, bool withError) {
    if (logger_ != nullptr) {
        if (withError) {
            logger_->Log(format, kLevelError, static_cast<int>(error), kMethod);
        } else {
            logger_->Log(format, kLevelError, kMethod);
        }
    }
    if (sink_ != nullptr) {
        sink_->OnNoCommunication();
    }
}

void PipeClient::ManageCommunication() {
    const std::vector<platform::Waitable*> stop{StopEvent()};
    // Both counters start again with each call, so every reconnection gets the full number of
    // retries.
    int notFound = 0;
    int busyTimeouts = 0;
    std::unique_ptr<platform::PipeClient> pipe;
    for (;;) {
        uint32_t error = 0;
        pipe = platform::PipeClient::Open(pipeName_, platform::kPipeOpenTimeoutMs, &error, stop);
        if (pipe != nullptr) {
            break;
        }
        // A stop returns without FailOpen, so the sink is not told of lost communication during a
        // shutdown.
        if (error == platform::kErrorOperationAborted || StopRequested()) {
            return;
        }
        if (error == platform::kErrorFileNotFound) {
            // If every opening ends in not-found, 18 pauses of 500 ms (9 seconds) pass and the
            // 19th such opening gives up.
            if (notFound >= kNotFoundRetries) {
                FailOpen(u"[%s] [PipeClient] [PIPE] [cannot open pipe code 1] {%s}", error, false);
                return;
            }
        } else if (error != platform::kErrorPipeBusy) {
            FailOpen(u"[%s] [PipeClient] [PIPE] [cannot open pipe code 2] [%d] {%s}", error, true);
            return;
        }
        // A free instance is only a hint, as another client may take it first; the loop therefore
        // opens again and checks the result.
        if (platform::WaitNamedPipe(pipeName_, kBusyWaitMs, stop)) {
            continue;
        }
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorOperationAborted) {
            return;
        }
        if (waitError == platform::kErrorSemTimeout) {
            // The fourth timeout gives up, after about 4 x 3000 ms = 12 seconds of waiting.
            if (++busyTimeouts >= kBusyTimeouts) {
                FailOpen(u"[%s] [PipeClient] [PIPE] [cannot open pipe error 4] [%d] {%s}", waitError, true);
                return;
            }
            continue;
        }
        // A bad-pathname error does not give up here; it is paused for and counted, and the limit
        // then applies at the next not-found opening.
        if (waitError != platform::kErrorBadPathname && notFound >= kNotFoundRetries) {
            FailOpen(u"[%s] [PipeClient] [PIPE] [cannot open pipe code 3] [%d] {%s}", waitError, true);
            return;
        }
        if (WaitForStop(kRetryPauseMs)) {
            return;
        }
        ++notFound;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PipeClient] [PIPE] [opened] {%s}", kLevelDebug, kMethod);
    }
    // A client end opens in byte mode by default. Message mode makes each read stop at a message
    // boundary, which the size check below relies on.
    if (!pipe->SetReadMode(platform::PipeReadMode::Message)) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PIPE] [cannot SetNamedPipeHandleState] {%s}", kLevelInfo, kMethod);
        }
        if (sink_ != nullptr) {
            sink_->OnNoCommunication();
        }
        return;
    }
    const auto kind = centrepipes::Le32Bytes(static_cast<int32_t>(firstMessage_));
    if (!WriteMessage(*pipe, kind.data(), kind.size())) {
        return;
    }
    std::vector<uint8_t> answer;
    for (;;) {
        // Clears what a longer earlier message left behind, so the bytes after a shorter one are
        // zero.
        std::fill(buffer_.begin(), buffer_.end(), 0);
        size_t read = 0;
        // A message longer than the buffer fails with "more data" and ends the connection as well.
        if (!pipe->Read(buffer_.data(), buffer_.size(), &read, platform::kInfinite, stop)) {
            break;
        }
        if (!SizeAccepted(read, buffer_.size())) {
            break;
        }
        // Emptied for each message so that an old answer is never sent twice. In kAnswerAlways
        // mode a sink that leaves it empty ends the connection, because WriteMessage refuses size
        // 0.
        answer.clear();
        if (sink_ != nullptr) {
            sink_->OnProcessingData(buffer_.data(), read, &answer);
        }
        if (answerMode_ == kAnswerAlways && !WriteMessage(*pipe, answer.data(), answer.size())) {
            break;
        }
    }
}

bool PipeClient::WriteMessage(platform::PipeClient& pipe, const uint8_t* data, size_t size) {
    size_t written = 0;
    if (size == 0 || !pipe.Write(data, size, &written, kWriteTimeoutMs, {StopEvent()})) {
        return false;
    }
    return SizeAccepted(written, size);
}

} // namespace quillonUI1
