/*
 * Opens the client end of a named pipe and carries reads, writes and transactions over it. Open
 * resolves the name, connects a socket and exchanges a hello with the server, whose answer settles
 * the pipe type; the socket then moves into a shared PipeConnection. Each operation takes its own
 * reference to that connection and works without the client's lock, so Close can be called from
 * another thread while one is blocked. Once closed, operations fail with kErrorInvalidHandle.
 */
#include "platform/PipeClient.h"

#include "PipeConnection.h"
#include "PipeIo.h"
#include "PipeName.h"

#include "platform/PipeWire.h"
#include "platform/WinError.h"

#include <mutex>

namespace platform {

// Open fills in the name and type before the client exists and nothing changes them later, so they
// are read without the mutex; only the connection pointer needs it.
class PipeClient::Impl {
public:
    std::string name;
    PipeType type = PipeType::Byte;

    // The connection, or null with kErrorInvalidHandle once closed.
    std::shared_ptr<PipeConnection> Connection() const {
        // The lock lasts just long enough to copy the pointer. Holding it during a blocking read
        // would keep Close from getting in to end that read.
        std::lock_guard<std::mutex> lock(mutex);
        return connection;
    }

    mutable std::mutex mutex;
    std::shared_ptr<PipeConnection> connection; // guarded by mutex
};

namespace {

// The last error is set on success as well, so a value left by an earlier call does not linger.
bool Finish(bool ok, uint32_t error) {
    SetLastError(error);
    return ok;
}

} // namespace

PipeClient::PipeClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PipeClient::~PipeClient() {
    // Close sets the last error to success, so a caller that needs an earlier error must fetch it
    // before the client is destroyed.
    Close();
}

std::unique_ptr<PipeClient> PipeClient::Open(const std::string& name, uint32_t timeoutMs, uint32_t* error,
                                             const std::vector<Waitable*>& stopEvents) {
    // The deadline is created before the name is resolved and the socket connected, so time spent
    // there counts against the hello exchange.
    Deadline deadline(timeoutMs);
    uint32_t result = CheckStopEvents(stopEvents);
    std::unique_ptr<PipeClient> client;
    PipeLocation location;
    if (result == kErrorSuccess && ResolvePipeName(name, &location, &result)) {
        UniqueFd fd = ConnectPipeSocket(location.path, &result);
        PipeHello hello;
        if (fd.Valid()) {
            PipeRequest request;
            request.request = kPipeRequestOpen;
            result = ExchangeHello(fd.Get(), request, deadline, stopEvents, &hello);
        }
        if (fd.Valid() && result == kErrorSuccess) {
            // Two results are kept apart: ExchangeHello tells whether the exchange itself worked,
            // hello.result what the server answered. A refusal is translated by HelloFailure.
            result = hello.result == kErrorSuccess ? kErrorSuccess : HelloFailure(hello.result);
        }
        if (fd.Valid() && result == kErrorSuccess) {
            auto impl = std::make_unique<Impl>();
            impl->name = name;
            impl->type = (hello.flags & kPipeHelloMessageType) != 0 ? PipeType::Message : PipeType::Byte;
            // The credentials have to be read before the descriptor is moved into the connection
            // below.
            PeerCredentials peer = ReadPeerCredentials(fd.Get());
            // A new handle reads bytes until its owner asks for messages, as on the designed platform.
            impl->connection =
                std::make_shared<PipeConnection>(std::move(fd), impl->type, PipeReadMode::Byte, peer, false);
            client.reset(new PipeClient(std::move(impl)));
        }
    }
    if (error != nullptr) {
        *error = result;
    }
    // Success and failure both end here, and the last error is set after the other work so that no
    // call in between can overwrite it.
    SetLastError(result);
    return client;
}

bool PipeClient::SetReadMode(PipeReadMode mode) {
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    if (!connection) {
        return Finish(false, kErrorInvalidHandle);
    }
    uint32_t error = kErrorSuccess;
    bool ok = connection->SetReadMode(mode, &error);
    return Finish(ok, error);
}

PipeReadMode PipeClient::ReadMode() const {
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    // A closed client also reports Byte, so this value alone does not tell whether the pipe is
    // open.
    return connection ? connection->ReadMode() : PipeReadMode::Byte;
}

PipeType PipeClient::Type() const {
    return impl_->type;
}

bool PipeClient::Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs,
                      const std::vector<Waitable*>& stopEvents) {
    // Cleared before the first check, so the count is 0 even when the client is already closed.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    if (!connection) {
        return Finish(false, kErrorInvalidHandle);
    }
    uint32_t error = kErrorSuccess;
    bool ok = connection->Read(buffer, size, bytesRead, timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeClient::Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs,
                       const std::vector<Waitable*>& stopEvents) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    if (!connection) {
        return Finish(false, kErrorInvalidHandle);
    }
    uint32_t error = kErrorSuccess;
    bool ok = connection->Write(data, size, bytesWritten, timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeClient::Flush(uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents) {
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    if (!connection) {
        return Finish(false, kErrorInvalidHandle);
    }
    uint32_t error = kErrorSuccess;
    bool ok = connection->Flush(timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeClient::Transact(const void* in, size_t inSize, void* out, size_t outSize, size_t* bytesRead,
                          uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    // One reference serves both the write and the read, so the connection object outlives a Close
    // that comes between them.
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    if (!connection) {
        return Finish(false, kErrorInvalidHandle);
    }
    // Checked before anything is sent: in byte mode the reply would have no message boundary to
    // end at.
    if (connection->ReadMode() != PipeReadMode::Message) {
        return Finish(false, kErrorBadPipe);
    }
    // The time-out covers the whole exchange. With 1000 ms, a write that takes 300 leaves about
    // 700 for the reply.
    Deadline deadline(timeoutMs);
    uint32_t error = kErrorSuccess;
    if (!connection->Write(in, inSize, nullptr, timeoutMs, stopEvents, &error)) {
        return Finish(false, error);
    }
    int left = deadline.RemainingMs();
    // A negative remainder stands for no limit and must be turned into kInfinite, not cast to a
    // huge number of milliseconds.
    uint32_t readTimeout = left < 0 ? kInfinite : static_cast<uint32_t>(left);
    // If this read fails the request has already been written, so a caller that repeats the call
    // sends it a second time.
    bool ok = connection->Read(out, outSize, bytesRead, readTimeout, stopEvents, &error);
    return Finish(ok, error);
}

uint32_t PipeClient::PeerUid() const {
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    return connection ? connection->Peer().uid : kPipeNoPeer;
}

uint32_t PipeClient::PeerPid() const {
    std::shared_ptr<PipeConnection> connection = impl_->Connection();
    return connection ? connection->Peer().pid : kPipeNoPeer;
}

void PipeClient::Close() {
    std::shared_ptr<PipeConnection> connection;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Moving out leaves the member null, so a second Close finds nothing to shut down, and of
        // two closing threads just one gets the connection.
        connection = std::move(impl_->connection);
    }
    if (connection) {
        connection->Shutdown(); // ends a call blocked on another thread; the socket closes with its last user
    }
    SetLastError(kErrorSuccess);
}

const std::string& PipeClient::Name() const {
    return impl_->name;
}

} // namespace platform
