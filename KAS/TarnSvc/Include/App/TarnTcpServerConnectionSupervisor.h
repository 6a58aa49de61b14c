#pragma once
// One TCP connection of the request server. When its socket is readable a thread of the connection reactor
// reads what has arrived (ReadAvailable) until the request's brackets balance, processes it and sends the
// answer (ServeRequest); the connection then goes back to the reactor for its next request. While it waits for
// a request a connection holds its socket and, once a request has begun, the bytes received so far; no thread.
//
// Inside a request the pause between two pieces is limited by the receive time-out (then the connection ends
// without answer; a piece that has come but waits unread is no pause); between requests a connection may stay
// idle without limit. The connection ends when the
// peer closes, the request does not begin like a JSON-RPC request, processing or sending fails, a socket error
// occurs, the server is stopped, or the request grows beyond the configured cap (answered with "-32600"
// first).
//
// A refused client (TarnTcpPeerAccess) is never served: its first request is read as any other (up to 64 KiB,
// within one receive time-out from the connection's start, however it trickles in), answered with the error
// "-32001" and the refusal's message under the request's id, and the connection ends. Nothing of the request
// reaches a service.
//
// Not thread-safe: one thread at a time works on a connection (ShutDown excepted).
#include "ConfigurationList.h"

#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace Tarn {

class DataBufferManager;
class ITransversalContextProvider;
class ServiceJsonRpcRequestSupervisor;

// The settings of every connection of one server start, read once from the configuration lists.
struct TcpSessionConfig {
    uint32_t receiveBufferSize = 1024;  // bytes a receive asks for; at least 1
    int32_t receiveTimeoutMs = 5000;    // the longest pause between two pieces of one request; not negative
    bool logRequest = false;            // "TarnService.logrequest" is exactly "true"
    uint32_t maxRequestSize = 16777216; // a longer request is refused and the connection ends

    static TcpSessionConfig FromLists(const ConfigList& names, const ConfigList& values);
};

// Why a client is not served: the message of its answer, and the reason for the log. Empty: served.
struct TcpRefusal {
    std::string message;
    std::string reason;
};

class TarnTcpServerConnectionSupervisor {
public:
    using Clock = std::chrono::steady_clock;

    enum class ReadOutcome {
        kWaiting,  // nothing more there for now: wait until the socket is readable again
        kComplete, // a whole request is there: hand it to a worker
        kEnd,      // the connection is over: close it
    };

    // socket: the accepted connection (blocking; receives do not wait); peer: its address as text; callerLocal:
    // the peer is on this machine; refusal: why the client is not served (empty message: served). registry is
    // not owned and outlives the connection.
    TarnTcpServerConnectionSupervisor(platform::UniqueFd socket, std::string peer, bool callerLocal,
                                      ITransversalContextProvider* registry, const TcpSessionConfig& config,
                                      TcpRefusal refusal = {});
    ~TarnTcpServerConnectionSupervisor();
    TarnTcpServerConnectionSupervisor(const TarnTcpServerConnectionSupervisor&) = delete;
    TarnTcpServerConnectionSupervisor& operator=(const TarnTcpServerConnectionSupervisor&) = delete;

    int Socket() const { return socket_.Get(); }
    // Logs the connection's start (and its refusal); once, before the first ReadAvailable.
    void Begin();
    bool Refused() const { return !refusal_.message.empty(); }

    // Receives what is there, at most maxPieces receives of the receive buffer size into scratch (which has at
    // least that size), and stops at the end of a request. Never blocks.
    ReadOutcome ReadAvailable(char* scratch, int maxPieces);
    // Waits up to timeoutMs until the socket is readable (data, the peer's end or an error).
    bool WaitReadable(int timeoutMs) const;
    // True when received bytes wait in the socket, not read yet. Never blocks.
    bool DataWaiting() const;
    // True while a request has begun and is not complete, and for a refused client from its start; the
    // deadline is then RequestDeadline().
    bool RequestInProgress() const { return HoldsRequest() || Refused(); }
    // The bytes held for the request in progress (0 when none).
    size_t HeldBytes() const;
    Clock::time_point RequestDeadline() const { return deadline_; }

    // Processes the complete request and sends the answer, then forgets the request. False when the connection
    // is to end (processing or sending failed, or the client is refused). Blocks while the answer is sent.
    bool ServeRequest();

    // Ends both directions: a worker blocked sending to this peer returns at once. Thread-safe.
    void ShutDown();
    // Logs the connection's end and closes the socket.
    void End();

private:
    // Bytes of a request are held in buffer_.
    bool HoldsRequest() const;
    void ForgetRequest();
    // The refusal's answer to the request held (under its id when it has one).
    std::string RefusalAnswer() const;
    // Sends all of text; false when the socket fails.
    bool SendAll(const std::string& text);

    platform::UniqueFd socket_;
    std::string peer_;
    bool callerLocal_;
    ITransversalContextProvider* registry_;
    TcpSessionConfig config_;
    TcpRefusal refusal_;
    // Made with the first request and kept for the next ones (unless a request made them large).
    std::unique_ptr<DataBufferManager> buffer_;
    std::unique_ptr<ServiceJsonRpcRequestSupervisor> supervisor_;
    bool typeValid_ = false;
    Clock::time_point deadline_;
    bool ended_ = false;
};

} // namespace Tarn
