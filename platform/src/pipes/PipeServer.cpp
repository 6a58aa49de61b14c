/*
 * Runs the server end of one pipe instance: it creates the instance, waits for a client, passes
 * data and lets the client or the instance go. The object shares a slot with the endpoint, and the
 * slot's state, read and changed under the endpoint's mutex, decides what a call may do. Connect
 * and ConnectNotify put the slot into Listening, Disconnect takes a client off it, and Close ends
 * it for good. Read, Write and Flush fetch the connection from the slot and then work on it with
 * the mutex released. Results go to the thread's last error as well as the return value.
 */
#include "platform/PipeServer.h"

#include "PipeConnection.h"
#include "PipeEndpoint.h"
#include "PipeIo.h"
#include "PipeName.h"

#include "platform/WinError.h"

#include <new>
#include <poll.h>
#include <sys/eventfd.h>

namespace platform {

class PipeServer::Impl {
public:
    std::string name;
    // The endpoint's mutex guards the slot's state, read mode, notice and inConnect flag. Only the
    // slot's connection is also read without it, which is why it is loaded and exchanged
    // atomically.
    std::shared_ptr<PipeEndpoint> endpoint;
    std::shared_ptr<PipeInstanceSlot> slot;

    // The connected client's connection, or null with kErrorPipeListening / kErrorInvalidHandle.
    std::shared_ptr<PipeConnection> Connection(uint32_t* error) const {
        // Connected: found without the endpoint's mutex, which every instance and the acceptor share.
        std::shared_ptr<PipeConnection> connection = std::atomic_load(&slot->connection);
        // The caller gets its own reference, so the connection outlives a Disconnect or Close that
        // empties the slot in the middle of a transfer.
        if (connection) {
            return connection;
        }
        std::unique_lock<std::mutex> lock(endpoint->Mutex());
        endpoint->AwaitSlotNoLock(lock, *slot, false);
        switch (slot->state) {
        case PipeInstanceSlot::State::Connected:
            // Loaded again under the mutex: a client may have been handed over since the look
            // without it.
            return std::atomic_load(&slot->connection);
        case PipeInstanceSlot::State::Listening:
            *error = kErrorPipeListening;
            return nullptr;
        case PipeInstanceSlot::State::Disconnected:
            *error = kErrorPipeNotConnected;
            return nullptr;
        // Closed leaves the switch for the invalid handle error below it.
        case PipeInstanceSlot::State::Closed:
            break;
        }
        *error = kErrorInvalidHandle;
        return nullptr;
    }
};

namespace {

bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

// Stores the error on success too, so that a code left by an earlier call does not outlast this
// one.
bool Finish(bool ok, uint32_t error) {
    SetLastError(error);
    return ok;
}

} // namespace

PipeServer::PipeServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A server that was closed by hand is left alone here, since Close returns early on a closed slot.
// One still open is closed now, which sets the last error to success: read an earlier error before
// the object goes.
PipeServer::~PipeServer() {
    Close();
}

// Returns null on failure, with the reason in the last error and, when error is not null, in
// *error too.
std::unique_ptr<PipeServer> PipeServer::Create(const std::string& name, const PipeServerOptions& options,
                                               uint32_t* error) {
    uint32_t result = kErrorSuccess;
    std::unique_ptr<PipeServer> server;
    PipeLocation location;
    // Refuses zero instances, a count above the limit, and message reads on a byte pipe, which has
    // no message bounds to read by. A message pipe may be read in either mode.
    if (options.maxInstances == 0 || options.maxInstances > kPipeUnlimitedInstances ||
        (options.type == PipeType::Byte && options.readMode == PipeReadMode::Message)) {
        result = kErrorInvalidParameter;
    } else {
        // Out of memory, nothing is left behind: an instance already added is removed again.
        std::unique_ptr<Impl> impl;
        try {
            if (ResolvePipeName(name, &location, &result)) {
                impl = std::make_unique<Impl>();
                impl->name = name;
                impl->slot = PipeEndpoint::AddInstance(name, location, options, &impl->endpoint, &result);
                if (impl->slot) {
                    // By the C++17 rules the memory is obtained before impl is moved into the
                    // argument. When that fails, impl still holds the slot and the handler below
                    // can take it back.
                    server.reset(new PipeServer(std::move(impl)));
                }
            }
        } catch (const std::bad_alloc&) {
            if (impl && impl->slot) {
                {
                    std::lock_guard<std::mutex> lock(impl->endpoint->Mutex());
                    // Closed first and removed afterwards with the mutex released, the same order
                    // as in Close.
                    impl->slot->state = PipeInstanceSlot::State::Closed;
                }
                PipeEndpoint::RemoveInstance(impl->endpoint, impl->slot);
            }
            result = kErrorNotEnoughMemory;
        }
    }
    if (error != nullptr) {
        *error = result;
    }
    SetLastError(result);
    return server;
}

// True only for a client that arrives during this call. One that was there already gives false
// with kErrorPipeConnected, and the pipe is usable then, so a caller must not treat every false as
// a failure.
bool PipeServer::Connect(uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents) {
    // Fixed before the mutex is taken, so time spent on the slot counts: of 100 ms with 30 gone by
    // the wait, 70 are left for it.
    Deadline deadline(timeoutMs);
    // Checked before the slot is touched: a call that is already stopped does not make a
    // disconnected instance listen again.
    uint32_t stopped = CheckStopEvents(stopEvents);
    if (stopped != kErrorSuccess) {
        return Fail(stopped);
    }
    Impl& d = *impl_;
    PipeInstanceSlot& slot = *d.slot;
    std::shared_ptr<PipeConnection> present;
    bool relistening = false;
    // A count left in the eventfd by an earlier hand-over only ends the first wait early: the state decides.
    {
        std::unique_lock<std::mutex> lock(d.endpoint->Mutex());
        d.endpoint->AwaitSlotNoLock(lock, slot, false);
        if (slot.state == PipeInstanceSlot::State::Closed) {
            return Fail(kErrorInvalidHandle);
        }
        if (slot.state == PipeInstanceSlot::State::Connected) {
            present = std::atomic_load(&slot.connection);
        } else {
            // Made by the first Connect that has to wait and kept in the slot for later ones. This
            // comes before the state change, so a failure here leaves the instance as it was.
            // Non-blocking, because the loop below also drains it when nothing was written.
            if (!slot.wakeFd.Valid()) {
                slot.wakeFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
                if (!slot.wakeFd.Valid()) {
                    return Fail(kErrorNoSystemResources);
                }
            }
            // A disconnected instance takes clients again from here on; it stays listening after a time-out
            // or a stop, so that a client that comes just after the wait is not turned away.
            relistening = slot.state == PipeInstanceSlot::State::Disconnected;
            slot.state = PipeInstanceSlot::State::Listening;
            // Tells Close that a thread may be waiting on the eventfd and has to be woken.
            slot.inConnect = true;
        }
    }
    if (present) {
        // The client came before this call; it may have gone again since.
        return Fail(present->PeerLeft() ? kErrorNoData : kErrorPipeConnected);
    }
    // Called with the mutex released, and only on the change from Disconnected. An instance that
    // was listening all along has nothing new to report.
    if (relistening) {
        d.endpoint->InstanceListening();
    }
    uint32_t result;
    for (;;) {
        // Each round uses the same deadline. With an old count in the eventfd the first wait
        // returns 0 at once, the state is still Listening, and the second round waits for what is
        // left of the time.
        result = WaitForSocket(slot.wakeFd.Get(), POLLIN, deadline, stopEvents);
        // Drained before the state is read: a hand-over after the drain leaves the eventfd written.
        DrainEventFd(slot.wakeFd.Get());
        std::lock_guard<std::mutex> lock(d.endpoint->Mutex());
        if (result == kErrorOperationAborted || result == kErrorInvalidParameter) {
            break; // a stop wins, even over a client that arrived at the same time (it stays connected)
        }
        // Looked at before the wait's own result: a client handed over just as the time ran out
        // turns kErrorSemTimeout into success.
        if (slot.state == PipeInstanceSlot::State::Connected) {
            result = kErrorSuccess;
            break;
        }
        // Close on another thread set this state and then wrote the eventfd to end the wait.
        if (slot.state == PipeInstanceSlot::State::Closed) {
            result = kErrorInvalidHandle;
            break;
        }
        // A time-out or a failed poll ends the call; a wake-up without a new state goes round
        // again.
        if (result != kErrorSuccess) {
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(d.endpoint->Mutex());
        // The loop's lock ended with the break, so it is taken anew. A Close in between only
        // writes an eventfd that the slot still holds.
        slot.inConnect = false;
    }
    return Finish(result == kErrorSuccess, result);
}

// Returns without waiting for a client. The callback is kept in the slot when none is connected;
// otherwise it runs on this thread before the call returns.
bool PipeServer::ConnectNotify(std::function<void()> onConnected) {
    if (!onConnected) {
        return Fail(kErrorInvalidParameter);
    }
    Impl& d = *impl_;
    bool connected = false;
    bool relistening = false;
    {
        std::unique_lock<std::mutex> lock(d.endpoint->Mutex());
        d.endpoint->AwaitSlotNoLock(lock, *d.slot, false);
        if (d.slot->state == PipeInstanceSlot::State::Closed) {
            return Fail(kErrorInvalidHandle);
        }
        if (d.slot->state == PipeInstanceSlot::State::Connected) {
            // A notice from an earlier call is dropped, so it cannot fire as well as the one given
            // now.
            d.slot->onConnected = nullptr;
            connected = true;
        } else {
            relistening = d.slot->state == PipeInstanceSlot::State::Disconnected;
            d.slot->state = PipeInstanceSlot::State::Listening;
            d.slot->onConnected = std::move(onConnected);
        }
    }
    // Called with the mutex released, because the callback may use this object and its methods
    // take that mutex. onConnected was moved away only in the other branch, so it is still filled
    // here.
    if (connected) {
        onConnected(); // the client came before the call
    } else if (relistening) {
        d.endpoint->InstanceListening();
    }
    return Finish(true, kErrorSuccess);
}

// Succeeds without a client too: a listening instance goes on listening. After a client was
// dropped the slot stays Disconnected until Connect or ConnectNotify is called.
bool PipeServer::Disconnect() {
    Impl& d = *impl_;
    std::shared_ptr<PipeConnection> dropped;
    {
        std::unique_lock<std::mutex> lock(d.endpoint->Mutex());
        d.endpoint->AwaitSlotNoLock(lock, *d.slot, false);
        if (d.slot->state == PipeInstanceSlot::State::Closed) {
            return Fail(kErrorInvalidHandle);
        }
        if (d.slot->state == PipeInstanceSlot::State::Connected) {
            // Emptied in the same locked step that changes the state. The exchange is atomic
            // because Connection() loads this pointer without the mutex.
            dropped = std::atomic_exchange(&d.slot->connection, std::shared_ptr<PipeConnection>());
            d.slot->state = PipeInstanceSlot::State::Disconnected;
        }
    }
    if (dropped) {
        dropped->Shutdown(); // ends calls still blocked on it; the socket closes with its last user
    }
    return Finish(true, kErrorSuccess);
}

// The time-out covers the transfer only. Without a client the call fails with the error for the
// slot's state and does not wait for one to come.
bool PipeServer::Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs,
                      const std::vector<Waitable*>& stopEvents) {
    // Zeroed first, so that a call that fails before it reaches the connection reports 0 bytes.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    uint32_t error = kErrorSuccess;
    std::shared_ptr<PipeConnection> connection = impl_->Connection(&error);
    if (!connection) {
        return Fail(error);
    }
    bool ok = connection->Read(buffer, size, bytesRead, timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeServer::Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs,
                       const std::vector<Waitable*>& stopEvents) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    uint32_t error = kErrorSuccess;
    std::shared_ptr<PipeConnection> connection = impl_->Connection(&error);
    if (!connection) {
        return Fail(error);
    }
    bool ok = connection->Write(data, size, bytesWritten, timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeServer::Flush(uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents) {
    uint32_t error = kErrorSuccess;
    std::shared_ptr<PipeConnection> connection = impl_->Connection(&error);
    if (!connection) {
        return Fail(error);
    }
    bool ok = connection->Flush(timeoutMs, stopEvents, &error);
    return Finish(ok, error);
}

bool PipeServer::SetReadMode(PipeReadMode mode) {
    Impl& d = *impl_;
    if (mode == PipeReadMode::Message && d.endpoint->Type() != PipeType::Message) {
        return Fail(kErrorInvalidParameter);
    }
    std::shared_ptr<PipeConnection> connection;
    {
        std::lock_guard<std::mutex> lock(d.endpoint->Mutex());
        if (d.slot->state == PipeInstanceSlot::State::Closed) {
            return Fail(kErrorInvalidHandle);
        }
        // Kept in the slot as well as passed to the connection, so the mode can be set while no
        // client is there.
        d.slot->readMode = mode;
        connection = std::atomic_load(&d.slot->connection);
    }
    uint32_t error = kErrorSuccess;
    if (connection) {
        connection->SetReadMode(mode, &error);
    }
    return Finish(error == kErrorSuccess, error);
}

PipeReadMode PipeServer::ReadMode() const {
    std::lock_guard<std::mutex> lock(impl_->endpoint->Mutex());
    return impl_->slot->readMode;
}

PipeType PipeServer::Type() const {
    return impl_->endpoint->Type();
}

// Connected means that a client was handed over, not that it is still at the other end; Connect
// asks PeerLeft() for that.
bool PipeServer::IsConnected() const {
    std::unique_lock<std::mutex> lock(impl_->endpoint->Mutex());
    impl_->endpoint->AwaitSlotNoLock(lock, *impl_->slot, false);
    return impl_->slot->state == PipeInstanceSlot::State::Connected;
}

// The error is dropped and the last error left alone: kPipeNoPeer is the only sign that there is
// no client.
uint32_t PipeServer::PeerUid() const {
    uint32_t error;
    std::shared_ptr<PipeConnection> connection = impl_->Connection(&error);
    return connection ? connection->Peer().uid : kPipeNoPeer;
}

uint32_t PipeServer::PeerPid() const {
    uint32_t error;
    std::shared_ptr<PipeConnection> connection = impl_->Connection(&error);
    return connection ? connection->Peer().pid : kPipeNoPeer;
}

// Final: no method here takes a slot out of Closed. The steps run from marking the slot, through
// waking and cutting off its users, to removing it from the endpoint.
void PipeServer::Close() {
    Impl& d = *impl_;
    std::shared_ptr<PipeConnection> dropped;
    std::function<void()> notice;
    int wake = -1;
    {
        std::unique_lock<std::mutex> lock(d.endpoint->Mutex());
        // A second call changes nothing, not even the last error.
        if (d.slot->state == PipeInstanceSlot::State::Closed) {
            return;
        }
        d.slot->state = PipeInstanceSlot::State::Closed;
        dropped = std::atomic_exchange(&d.slot->connection, std::shared_ptr<PipeConnection>());
        notice = std::move(d.slot->onConnected); // withdrawn; released outside the mutex
        d.slot->onConnected = nullptr;
        d.endpoint->AwaitSlotNoLock(lock, *d.slot, true);
        wake = d.slot->inConnect ? d.slot->wakeFd.Get() : -1;
    }
    // Destroying the callback destroys what it captured, and that code might call back into the
    // pipe, so the mutex must be free by now.
    notice = nullptr;
    // A Connect blocked on another thread returns (it finds the state under the mutex; the eventfd lives with
    // the slot, which this object holds).
    if (wake >= 0) {
        SignalEventFd(wake);
    }
    if (dropped) {
        // Calls on other threads hold references of their own. The shutdown ends their waits, and
        // the reset gives up only the reference held here.
        dropped->Shutdown();
        dropped.reset();
    }
    PipeEndpoint::RemoveInstance(d.endpoint, d.slot);
    SetLastError(kErrorSuccess);
}

const std::string& PipeServer::Name() const {
    return impl_->name;
}

} // namespace platform
