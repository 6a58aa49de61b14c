#pragma once
// One server instance of a named pipe, as CreateNamedPipe makes it on the designed platform.
//
// The first instance of a name in a process binds the pipe's socket and starts the pipe's acceptor, which
// answers every connecting client at once: "ok" when an instance is listening (the client is handed to it),
// "busy" (kErrorPipeBusy) when none is, "access denied" when the peer's credentials do not pass the pipe's
// access. An instance listens from its creation on; after Disconnect it takes no client (they find the pipe
// busy unless another instance listens) until its server calls Connect or ConnectNotify, which make it listen
// again. Connect waits for the client the acceptor hands over, or ConnectNotify tells of it without a waiting
// thread. All instances of a name live in one process: the socket is that process's.
//
// Every call sets platform::SetLastError: 0 on success, else the code it returns as failure.
// Thread safety: Read and Write may run on two threads at once (one reader and one writer at a time; more
// are served one after the other). Disconnect and Close may be called from another thread to end a blocked
// Connect, Read or Write (they then fail with kErrorInvalidHandle, kErrorBrokenPipe or kErrorNoData); the
// object itself must outlive every call on it.
#include "platform/NamedPipeTypes.h"
#include "platform/WinError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Waitable;

class PipeServer {
public:
    // Creates an instance of the pipe `name` ("\\.\pipe\NAME" or NAME). Null on failure with *error:
    // kErrorBadPathname (bad name), kErrorInvalidParameter (instance count 0 or above 255, message read mode on
    // a byte-type pipe), kErrorPipeBusy (the pipe has its maximum of instances), kErrorAccessDenied (another
    // process serves the name, a different pipe type than the first instance's, or firstInstance asked for an
    // existing pipe), kErrorNotEnoughMemory, or an error of the socket (kErrorAccessDenied, kErrorGenFailure).
    // Does not block.
    static std::unique_ptr<PipeServer> Create(const std::string& name, const PipeServerOptions& options,
                                              uint32_t* error = nullptr);
    // Closes the instance (Close).
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Waits until a client is connected to this instance; a disconnected instance listens again from here on
    // (and goes on listening after a time-out or a stop). True when a client arrived during the call. False
    // with kErrorPipeConnected when a client was already connected before the call (the instance is usable),
    // kErrorNoData when that client has already gone again (Disconnect, then Connect again),
    // kErrorSemTimeout after timeoutMs (kInfinite: no limit), kErrorOperationAborted when one of stopEvents
    // is signalled (a stop event wins over a client that is there), kErrorInvalidHandle after Close,
    // kErrorNoSystemResources.
    bool Connect(uint32_t timeoutMs = kInfinite, const std::vector<Waitable*>& stopEvents = {});

    // Instead of a thread waiting in Connect: onConnected is called once a client is connected to this
    // instance (a disconnected one listens again, as with Connect), on the pipe's acceptor thread right after the
    // hand-over (at once on this thread when a client is connected already). It must return soon and must not call this
    // instance's Close or ConnectNotify; it usually hands the instance to a thread that calls Connect (false with
    // kErrorPipeConnected, or kErrorNoData when the client has gone again) and serves the client. The acceptor hands a
    // client to an instance with a notice, or one waiting in Connect, before the other listening ones. A later call
    // replaces a notice not called yet; Close withdraws it, and returns only once a call of it under way is
    // over, so that nothing it uses is called after Close. False with kErrorInvalidHandle after Close,
    // kErrorInvalidParameter for an empty function.
    bool ConnectNotify(std::function<void()> onConnected);

    // Drops the connected client: the client reads what was sent before, then kErrorBrokenPipe; its writes
    // fail with kErrorNoData, and what it wrote that was not read is dropped. The instance is then
    // disconnected: it takes the next client only once Connect or ConnectNotify is called. True also when no
    // client was connected (a listening instance goes on listening). Does not block.
    bool Disconnect();

    // Reads into buffer. Message read mode: waits until min(size, rest of the current message) has arrived;
    // true when that was the rest of the message, false with kErrorMoreData when more of the message is left
    // (kept for the next read; *bytesRead = size). A 0-byte message is read as 0 bytes, true. Byte read
    // mode: waits until at least one byte has arrived and returns what is there, up to size.
    // Failures (*bytesRead = 0): kErrorPipeListening (no client yet), kErrorPipeNotConnected (disconnected,
    // not connected again yet), kErrorBrokenPipe (the client closed or the
    // handle is broken), kErrorSemTimeout, kErrorOperationAborted (a stop event, which wins over data that is
    // there), kErrorInvalidHandle after Close. A time-out or stop after part of a message was taken breaks the
    // connection: the call fails with its reason, later reads with kErrorBrokenPipe and writes with
    // kErrorNoData, and the client sees the pipe end. bytesRead may be null.
    bool Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs = kInfinite,
              const std::vector<Waitable*>& stopEvents = {});

    // Writes data whole: one message on a message-type pipe (size 0 sends an empty message), plain bytes on a
    // byte-type pipe. Blocks while the client's socket is full. Failures: kErrorPipeListening,
    // kErrorPipeNotConnected (no client, as for Read), kErrorNoData (the client closed or the handle is broken),
    // kErrorSemTimeout, kErrorOperationAborted, kErrorInvalidParameter (a message above 4 GiB - 1),
    // kErrorInvalidHandle. A message cut short by a time-out or stop breaks the connection as for Read; a byte-type
    // write reports the bytes it moved.
    bool Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs = kInfinite,
               const std::vector<Waitable*>& stopEvents = {});

    // Waits until the client has read everything written to it, at most timeoutMs. True when drained (or the
    // client has gone and nothing is held any more); false with kErrorSemTimeout, kErrorOperationAborted,
    // kErrorBrokenPipe (broken handle), kErrorPipeListening or kErrorPipeNotConnected (no client).
    bool Flush(uint32_t timeoutMs = kPipeFlushTimeoutMs, const std::vector<Waitable*>& stopEvents = {});

    // Sets this handle's read mode (kept across connections). Message mode on a byte-type pipe fails with
    // kErrorInvalidParameter.
    bool SetReadMode(PipeReadMode mode);
    PipeReadMode ReadMode() const;
    PipeType Type() const;

    // True while a client is connected (it may have closed its end without this instance noticing yet).
    bool IsConnected() const;

    // The connected client's user and process ids (from the socket's peer credentials), kPipeNoPeer when no
    // client is connected.
    uint32_t PeerUid() const;
    uint32_t PeerPid() const;

    // Ends the instance: drops its client and, for the last instance of the name, removes the pipe (clients
    // then get kErrorFileNotFound). Later calls fail with kErrorInvalidHandle. Safe to call twice.
    void Close();

    // The pipe name as given to Create.
    const std::string& Name() const;

    class Impl;

private:
    explicit PipeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
