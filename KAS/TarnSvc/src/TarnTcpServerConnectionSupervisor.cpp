/*
 * Serves one client connection on a thread of its own, one request after another. Serve polls the
 * socket, collects the received pieces in a buffer and asks the request supervisor whether the
 * type is valid and the request complete before it is processed and answered. Buffer and
 * supervisor live for one request and are made anew for the next. The session ends on a
 * disconnect, a time-out, an invalid type, an oversized request or a failure, and run takes it out
 * of the tracker in each case.
 */
#include "TarnTcpServerConnectionSupervisor.h"

#include "CallerOrigin.h"
#include "DataBufferManager.h"
#include "PrintLog.h"
#include "RequestLog.h"
#include "RpcNames.h"
#include "ServiceJsonRpcRequestSupervisor.h"
#include "TarnKeys.h"
#include "TarnTcpConnectionTracker.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <chrono>
#include <sys/socket.h>
#include <vector>

namespace Tarn {

namespace {

using Clock = std::chrono::steady_clock;

// Between requests a poll lasts one receive time-out (at least this long) and is then simply repeated.
constexpr int kMinimumIdlePollMs = 100;

// Leaves the tracker when the connection's run ends, however it ends.
class TrackerEntry {
public:
    TrackerEntry(TarnTcpConnectionTracker& tracker, Poco::Net::StreamSocket& socket) : tracker_(tracker) {
        tracker_.Enter(&socket);
    }
    ~TrackerEntry() { tracker_.Leave(); }
    // A copy would call Leave a second time when it is destroyed.
    TrackerEntry(const TrackerEntry&) = delete;
    TrackerEntry& operator=(const TrackerEntry&) = delete;

private:
    TarnTcpConnectionTracker& tracker_;
};

} // namespace

TcpSessionConfig TcpSessionConfig::FromLists(const ConfigList& names, const ConfigList& values) {
    TcpSessionConfig config;
    config.receiveBufferSize = ConfigUInt32(names, values, kKeyTcpReceiveBufferSize, 1024);
    if (config.receiveBufferSize == 0) {
        config.receiveBufferSize = 1; // a receive of 0 bytes would read as the peer's close
    }
    // A negative time-out is replaced by 5000, but 0 is kept. With 0 the deadline has passed as
    // soon as the loop comes round, so a request must be complete after its first receive.
    config.receiveTimeoutMs = ConfigInt32(names, values, kKeyTcpReceiveTimeout, 5000);
    if (config.receiveTimeoutMs < 0) {
        config.receiveTimeoutMs = 5000;
    }
    config.logRequest = ConfigText(names, values, kKeyLogRequest, kFalse) == kTrue;
    config.maxRequestSize = ConfigUInt32(names, values, kKeyTcpMaxRequestSize, 16777216);
    return config;
}

TarnTcpServerConnectionSupervisor::TarnTcpServerConnectionSupervisor(
    const Poco::Net::StreamSocket& socket, ITransversalContextProvider* registry, const TcpSessionConfig& config,
    std::shared_ptr<TarnTcpConnectionTracker> tracker)
    : Poco::Net::TCPServerConnection(socket), registry_(registry), config_(config), tracker_(std::move(tracker)) {}

// Enters the tracker before anything else, so a stop can reach the connection during the whole
// session. Exceptions of the session are logged here and end this connection.
void TarnTcpServerConnectionSupervisor::run() {
    TrackerEntry entry(*tracker_, socket());
    std::string peer;
    try {
        // Asking for the address fails if the client has already gone; that costs the log its
        // address, not the session.
        peer = socket().peerAddress().toString();
    } catch (const Poco::Exception&) {
        peer = "?";
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Client connection from] [%S]",
             CurrentThreadId(), peer);
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [begin client session]",
             CurrentThreadId());
    try {
        Serve();
    } catch (const Poco::Exception& e) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [fail] [socket Error: %S]",
                 CurrentThreadId(), e.displayText());
    } catch (const std::bad_alloc&) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [session initialization error]",
                 CurrentThreadId());
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [end client session]",
             CurrentThreadId());
}

// sendBytes may take only part of the text, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which by default ends the
// process.
void TarnTcpServerConnectionSupervisor::SendAll(const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const int n = socket().sendBytes(text.data() + sent, static_cast<int>(text.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            throw Poco::Net::NetException("send failed");
        }
        sent += static_cast<size_t>(n);
    }
}

void TarnTcpServerConnectionSupervisor::Serve() {
    std::vector<char> receiveBuffer(config_.receiveBufferSize);
    bool callerLocal = false; // a client from a loopback address is on this machine
    try {
        callerLocal = IsLoopbackAddress(socket().peerAddress().host());
    } catch (const Poco::Exception&) {
        // A caller whose address cannot be read counts as remote, so it gets no rights meant for
        // this machine.
        callerLocal = false;
    }
    // A non-null buffer marks a request in progress, and deadline has a meaning only then.
    std::unique_ptr<DataBufferManager> buffer;
    std::unique_ptr<ServiceJsonRpcRequestSupervisor> supervisor;
    bool typeValid = false;
    Clock::time_point deadline;
    // A time-out of 5000 polls for 5000 ms, one of 0 for 100 ms, which keeps an idle connection
    // from spinning.
    const int idlePollMs = config_.receiveTimeoutMs > kMinimumIdlePollMs ? config_.receiveTimeoutMs : kMinimumIdlePollMs;
    for (;;) {
        int waitMs = idlePollMs;
        if (buffer) {
            // Whole milliseconds, rounded down: less than 1 ms left already counts as elapsed.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Request receive timeout elapsed]",
                         CurrentThreadId());
                return;
            }
            waitMs = static_cast<int>(left);
        }
        // Timespan counts microseconds, so 5000 ms become 5,000,000. The cast comes before the
        // multiplication because 3,000,000 ms would give 3,000,000,000, too much for a 32-bit int.
        if (!socket().poll(Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(waitMs) * 1000),
                           Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
            continue; // the loop head decides whether the request's time is up
        }
        // Made when the first data is due, so idle time between requests does not count against
        // the deadline.
        if (!buffer) {
            buffer = std::make_unique<DataBufferManager>();
            supervisor = std::make_unique<ServiceJsonRpcRequestSupervisor>(buffer.get(), registry_);
            supervisor->SetCallerLocal(callerLocal);
        }
        const int got = socket().receiveBytes(receiveBuffer.data(), static_cast<int>(receiveBuffer.size()));
        // Zero is the end of the stream, which the tracker's shutdown causes as well as a client's
        // close.
        if (got <= 0) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [client disconnect]",
                     CurrentThreadId());
            return;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [read %d bytes]",
                 CurrentThreadId(), got);
        // Tested before the append, so the buffer does not grow past the limit. With a limit of
        // 16777216 and 16777000 bytes held, a piece of 1024 makes 16778024 and is refused; a
        // request of exactly the limit passes.
        if (buffer->GetBuffer().size() + static_cast<size_t>(got) > config_.maxRequestSize) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [request larger than %u bytes]",
                     CurrentThreadId(), config_.maxRequestSize);
            SendAll(ServiceJsonRpcRequestSupervisor::BuildErrorResponse(kCodeInvalidRequest));
            return;
        }
        buffer->Append(receiveBuffer.data(), static_cast<size_t>(got));
        // Counted from the latest piece, not from the start of the request: a slow sender has the
        // full time-out again after each receive.
        deadline = Clock::now() + std::chrono::milliseconds(config_.receiveTimeoutMs);

        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid]",
                 CurrentThreadId());
        // Once the type has been accepted, later pieces of the same request skip this check.
        if (!typeValid && !supervisor->IsRequestTypeValid()) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid] [no]",
                     CurrentThreadId());
            return;
        }
        typeValid = true;
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid] [yes]",
                 CurrentThreadId());
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete]",
                 CurrentThreadId());
        if (!supervisor->IsRequestComplete()) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete] [no]",
                     CurrentThreadId());
            continue; // the rest of the request is still to come
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete] [yes]",
                 CurrentThreadId());
        bool failed = false;
        try {
            if (config_.logRequest) {
                LogRequestText(buffer->GetBuffer());
            }
            PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request]",
                     CurrentThreadId());
            std::string answer;
            supervisor->ProcessRequest(answer);
            if (config_.logRequest) {
                LogAnswerText(answer);
            }
            PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Send request response] [%d bytes] [%S]",
                     CurrentThreadId(), answer.size(), answer);
            SendAll(answer);
        } catch (const Poco::Exception& e) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request] [fail] [%S]",
                     CurrentThreadId(), e.displayText());
            // The answer may have gone out in part, so the session ends rather than sending
            // another answer after it.
            failed = true;
        }
        typeValid = false;
        // The supervisor was given a plain pointer to the buffer, so it has to go first.
        supervisor.reset();
        buffer.reset();
        if (failed) {
            return;
        }
    }
}

} // namespace Tarn
