/*
 * Serves one TCP client of the JSON-RPC service. ReadAvailable gathers the received pieces in a
 * buffer until the supervisor over that buffer finds the request whole; ServeRequest then answers
 * it, and ForgetRequest readies the buffer for the next one. A refused client is read in the same
 * way but gets one error answer in place of processing, after which the connection ends. Reading
 * does not block, whereas sending an answer may wait for the peer. The socket, the buffer and the
 * deadline are the state these steps share, and End gives up the first two.
 */
#include "TarnTcpServerConnectionSupervisor.h"

#include "DataBufferManager.h"
#include "../../Include/PrintLog.h"
#include "RequestLog.h"
#include "RpcNames.h"
#include "ServiceJsonRpcRequestSupervisor.h"
#include "TarnKeys.h"
#include "TarnMemory.h"
#include "TarnTcpPeerAccess.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace Tarn {

namespace {

// The most a refused client may send before its answer: a request, not an image.
constexpr size_t kRefusedRequestCap = 65536;

} // namespace

// Corrects values here that the receive loop could not work with, so the later code uses them
// unchecked. A time-out of 0 is kept and makes a deadline pass at once; a maxRequestSize of 0 is
// kept too and turns away the first piece of a request.
TcpSessionConfig TcpSessionConfig::FromLists(const ConfigList& names, const ConfigList& values) {
    TcpSessionConfig config;
    config.receiveBufferSize = ConfigUInt32(names, values, kKeyTcpReceiveBufferSize, 1024);
    if (config.receiveBufferSize == 0) {
        config.receiveBufferSize = 1; // a receive of 0 bytes would read as the peer's close
    }
    config.receiveTimeoutMs = ConfigInt32(names, values, kKeyTcpReceiveTimeout, 5000);
    if (config.receiveTimeoutMs < 0) {
        config.receiveTimeoutMs = 5000;
    }
    config.logRequest = ConfigText(names, values, kKeyLogRequest, kFalse) == kTrue;
    config.maxRequestSize = ConfigUInt32(names, values, kKeyTcpMaxRequestSize, 16777216);
    return config;
}

// Takes over the socket and keeps the registry as a bare pointer, so the registry must outlive the
// connection. A served client gets its deadline from ReadAvailable, with the first piece that is
// accepted.
TarnTcpServerConnectionSupervisor::TarnTcpServerConnectionSupervisor(platform::UniqueFd socket, std::string peer,
                                                                     bool callerLocal,
                                                                     ITransversalContextProvider* registry,
                                                                     const TcpSessionConfig& config, TcpRefusal refusal)
    : socket_(std::move(socket)), peer_(std::move(peer)), callerLocal_(callerLocal), registry_(registry),
      config_(config), refusal_(std::move(refusal)) {
    if (Refused()) {
        // One receive time-out for the whole request, not for each piece: a refused client holds its socket no
        // longer than that.
        deadline_ = Clock::now() + std::chrono::milliseconds(config_.receiveTimeoutMs);
    }
}

TarnTcpServerConnectionSupervisor::~TarnTcpServerConnectionSupervisor() {
    End();
}

void TarnTcpServerConnectionSupervisor::Begin() {
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Client connection from] [%S]",
             CurrentThreadId(), peer_);
    if (Refused()) {
        PrintLog(kLogWarning, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Client refused] [%S] [%S]",
                 CurrentThreadId(), peer_, refusal_.reason);
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [begin client session]",
             CurrentThreadId());
}

// poll also counts a hang-up or an error on the socket as an event, so true means that a recv will
// not wait, not that bytes are there. A poll interrupted by a signal returns -1 and reads as
// false, like a time-out.
bool TarnTcpServerConnectionSupervisor::WaitReadable(int timeoutMs) const {
    pollfd ready{socket_.Get(), POLLIN, 0};
    return ::poll(&ready, 1, timeoutMs) > 0;
}

// Reads up to maxPieces pieces without waiting and checks the request after each. The scratch
// buffer must hold receiveBufferSize bytes. The limit bounds the work of one call: with pieces of
// 1024 bytes and maxPieces 4, at most 4096 bytes are taken. kWaiting therefore means either that
// the socket is drained or that the limit is reached, and more data may still be there.
TarnTcpServerConnectionSupervisor::ReadOutcome TarnTcpServerConnectionSupervisor::ReadAvailable(char* scratch,
                                                                                                int maxPieces) {
    for (int piece = 0; piece < maxPieces; ++piece) {
        const ssize_t got = ::recv(socket_.Get(), scratch, config_.receiveBufferSize, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return ReadOutcome::kWaiting;
            }
            // An interrupted recv took no bytes, yet the retry uses up one of the maxPieces.
            if (errno == EINTR) {
                continue;
            }
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [fail] [socket Error: %S]",
                     CurrentThreadId(), std::string(std::strerror(errno)));
            return ReadOutcome::kEnd;
        }
        // The peer has closed its sending side, so a request still incomplete in the buffer can no
        // longer be finished.
        if (got == 0) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [client disconnect]",
                     CurrentThreadId());
            return ReadOutcome::kEnd;
        }
        // Made with the first bytes, so a connection that has sent nothing holds neither object.
        // The supervisor works on a pointer to the buffer, so the two are made and dropped
        // together.
        if (!buffer_) {
            buffer_ = std::make_unique<DataBufferManager>();
            supervisor_ = std::make_unique<ServiceJsonRpcRequestSupervisor>(buffer_.get(), registry_);
            supervisor_->SetCallerLocal(callerLocal_);
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [read %d bytes]",
                 CurrentThreadId(), static_cast<int>(got));
        // The smaller limit wins for a refused client: with a maxRequestSize of 16777216 the cap
        // is 65536, with one of 1000 it is 1000.
        const size_t cap = Refused() ? std::min<size_t>(kRefusedRequestCap, config_.maxRequestSize)
                                     : static_cast<size_t>(config_.maxRequestSize);
        // Tested before the append, so the buffer does not grow past the cap. With a cap of 65536
        // and 65000 bytes held, a piece of 536 bytes still fits and one of 537 ends the
        // connection.
        if (buffer_->GetBuffer().size() + static_cast<size_t>(got) > cap) {
            PrintLog(kLogError,
                     u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [request larger than %u bytes]",
                     CurrentThreadId(), config_.maxRequestSize);
            // The reactor does not wait for a peer that does not read: what does not fit now is dropped.
            const std::string answer =
                Refused() ? RefusalAnswer() : ServiceJsonRpcRequestSupervisor::BuildErrorResponse(kCodeInvalidRequest);
            ::send(socket_.Get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            return ReadOutcome::kEnd;
        }
        buffer_->Append(scratch, static_cast<size_t>(got));
        // Each accepted piece renews the deadline of a served client, so its time-out measures the
        // silence between pieces and not the length of the whole request.
        if (!Refused()) {
            deadline_ = Clock::now() + std::chrono::milliseconds(config_.receiveTimeoutMs);
        }

        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid]",
                 CurrentThreadId());
        // Once the type has passed, typeValid_ spares the later pieces of the request this check
        // until ForgetRequest clears it. A request that fails it ends the connection without an
        // answer.
        if (!typeValid_ && !supervisor_->IsRequestTypeValid()) {
            PrintLog(kLogDebug,
                     u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid] [no]",
                     CurrentThreadId());
            return ReadOutcome::kEnd;
        }
        typeValid_ = true;
        PrintLog(kLogDebug,
                 u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request type is valid] [yes]",
                 CurrentThreadId());
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete]",
                 CurrentThreadId());
        // Reading stops here even if pieces are left, so bytes not yet received stay in the
        // socket, where DataWaiting can see them.
        if (supervisor_->IsRequestComplete()) {
            PrintLog(kLogDebug,
                     u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete] [yes]",
                     CurrentThreadId());
            return ReadOutcome::kComplete;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Check if request is complete] [no]",
                 CurrentThreadId());
    }
    return ReadOutcome::kWaiting;
}

// MSG_PEEK leaves the byte in the socket for the next ReadAvailable. A closed peer (0) and an
// empty or failed socket (-1) both give false.
bool TarnTcpServerConnectionSupervisor::DataWaiting() const {
    char byte = 0;
    return ::recv(socket_.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Both tests are needed: ForgetRequest may keep an emptied buffer for reuse, so a buffer that
// exists does not yet mean a request.
bool TarnTcpServerConnectionSupervisor::HoldsRequest() const {
    return buffer_ && !buffer_->GetBuffer().empty();
}

// Counts the reserved capacity and not the bytes in use, so a buffer kept for reuse may still
// count after its request is gone.
size_t TarnTcpServerConnectionSupervisor::HeldBytes() const {
    return buffer_ ? buffer_->GetBuffer().capacity() : 0;
}

// Parses the held bytes just to find the request's id, so that the client can match the refusal to
// its call. If nothing is held or the parse fails, as with a request cut off at the cap, the id
// stays empty and BuildRpcResponse is told so by its last argument. Must run before ForgetRequest
// drops the bytes.
std::string TarnTcpServerConnectionSupervisor::RefusalAnswer() const {
    RpcFields request;
    const bool parsed = HoldsRequest() && ServiceJsonRpcRequestSupervisor::DeserializeRpcRequest(
                                              buffer_->GetBuffer(), request) == kCodeSuccess;
    RpcFields answer;
    answer[kRpcCode] = kCodeAccessDenied;
    answer[kRpcMessage] = refusal_.message;
    answer[kRpcId] = parsed ? request[kRpcId] : std::string();
    return ServiceJsonRpcRequestSupervisor::BuildRpcResponse(ServiceJsonRpcRequestSupervisor::kResponseError, answer,
                                                             !parsed);
}

// Returns true if the connection may take another request, false if it must end. For a served
// client ReadAvailable must have returned kComplete first, since buffer_ and supervisor_ are used
// here without a check; the refused path also works with nothing held.
bool TarnTcpServerConnectionSupervisor::ServeRequest() {
    if (Refused()) {
        const std::string answer = RefusalAnswer();
        PrintLog(kLogInformation,
                 u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Send request response] [%d bytes] [%S]",
                 CurrentThreadId(), answer.size(), answer);
        // The id is already part of the answer, so the request's memory can go before a send that
        // may wait on the peer.
        ForgetRequest();
        if (!SendAll(answer)) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request] [fail] [%S]",
                     CurrentThreadId(), std::string("send failed: ") + std::strerror(errno));
        }
        return false; // the connection ends after its one answer
    }
    bool served = false;
    // A Poco exception or a lack of memory is logged and costs the client its connection, as
    // served is still false. Other exception types pass on to the caller.
    try {
        if (config_.logRequest) {
            LogRequestText(buffer_->GetBuffer());
        }
        PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request]",
                 CurrentThreadId());
        std::string answer;
        supervisor_->ProcessRequest(answer);
        if (config_.logRequest) {
            LogAnswerText(answer);
        }
        if (IsLogged(kLogInformation)) { // the head of the answer is taken only for a line that is written
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Send request response] [%d bytes] [%S]",
                     CurrentThreadId(), answer.size(), LogHead(answer));
        }
        // The request's bytes are no longer needed while the answer goes out.
        ForgetRequest();
        if (!SendAll(answer)) {
            throw Poco::Net::NetException("send failed", std::strerror(errno));
        }
        served = true;
        // Noted now because the size is gone once the string is emptied.
        const bool large = answer.size() >= kLargeBufferBytes;
        answer = std::string();
        if (large) {
            ReleaseFreeMemory();
        }
    } catch (const Poco::Exception& e) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request] [fail] [%S]",
                 CurrentThreadId(), e.displayText());
    } catch (const std::bad_alloc&) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Process request] [fail] [%S]",
                 CurrentThreadId(), std::string("out of memory"));
    }
    // Without an exception the call before the send has done this already and nothing is left to
    // do. After an exception from ProcessRequest the request is still held and is dropped here.
    ForgetRequest();
    return served;
}

// Drops the current request in one of two ways. A small buffer on a live connection is cleared and
// kept; a buffer of kLargeBufferBytes or more, or one whose connection has ended, is freed, so
// that one big request does not tie up its memory for as long as the client stays connected.
void TarnTcpServerConnectionSupervisor::ForgetRequest() {
    typeValid_ = false;
    // Once ended_ is set, even an empty buffer kept for reuse has to go, so emptiness ends the
    // work only while the connection lives.
    if (!buffer_ || (!ended_ && buffer_->GetBuffer().empty())) {
        return; // nothing held since the last time
    }
    const bool large = buffer_->GetBuffer().capacity() >= kLargeBufferBytes;
    if (!large && !ended_) {
        // The next request of the connection reuses them: no allocation a request for the buffer and its scan.
        buffer_->Clear();
        *supervisor_ = ServiceJsonRpcRequestSupervisor(buffer_.get(), registry_);
        // The assignment replaced the whole supervisor, so the caller's origin must be set again.
        supervisor_->SetCallerLocal(callerLocal_);
        return;
    }
    // The supervisor goes first because it was given a pointer to the buffer.
    supervisor_.reset();
    buffer_.reset();
    if (large) {
        ReleaseFreeMemory();
    }
}

// Repeats send until the whole text is out, since one call may take just a part: of 10000 bytes a
// first send may take 6000, and the next starts at offset 6000 with 4000 left. MSG_NOSIGNAL turns
// a vanished peer into an error return; without it SIGPIPE could end the process. After a failed
// send errno still holds the reason, which ServeRequest logs.
bool TarnTcpServerConnectionSupervisor::SendAll(const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(socket_.Get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Ends the traffic in both directions but keeps the descriptor open. A thread waiting in a call on
// the socket wakes up, while the number cannot pass to another connection until End closes it.
void TarnTcpServerConnectionSupervisor::ShutDown() {
    if (socket_.Valid()) {
        ::shutdown(socket_.Get(), SHUT_RDWR);
    }
}

// May be called more than once, as the destructor calls it too. ended_ is set before
// ForgetRequest, which then frees the buffer instead of keeping it for a next request.
void TarnTcpServerConnectionSupervisor::End() {
    if (ended_) {
        return;
    }
    ended_ = true;
    ForgetRequest();
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [run] [end client session]",
             CurrentThreadId());
    socket_.Reset();
}

} // namespace Tarn
