#pragma once
// The client end of a named pipe, as CreateFile opens "\\.\pipe\NAME" on the designed platform.
//
// Every call sets platform::SetLastError: 0 on success, else the code it returns as failure.
// Thread safety: Read and Write may run on two threads at once (one reader and one writer at a time; more
// are served one after the other). Close may be called from another thread to end a blocked Read or Write;
// the object itself must outlive every call on it.
#include "platform/NamedPipeTypes.h"
#include "platform/WinError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Waitable;

class PipeClient {
public:
    // Connects to a listening instance of the pipe `name` ("\\.\pipe\NAME" or NAME). The read mode starts as
    // byte mode, whatever the pipe's type. Returns at once unless the server is slow to answer (bounded by
    // timeoutMs). Null on failure with *error: kErrorFileNotFound (no such pipe, or its server is gone),
    // kErrorPipeBusy (no instance is listening: WaitNamedPipe, then open again), kErrorAccessDenied (the
    // pipe's access refuses this process), kErrorBadPathname (bad name), kErrorSemTimeout,
    // kErrorOperationAborted (a stop event).
    static std::unique_ptr<PipeClient> Open(const std::string& name, uint32_t timeoutMs = kPipeOpenTimeoutMs,
                                            uint32_t* error = nullptr, const std::vector<Waitable*>& stopEvents = {});
    // Closes the handle (Close).
    ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Sets the read mode. Message mode on a byte-type pipe fails with kErrorInvalidParameter.
    bool SetReadMode(PipeReadMode mode);
    PipeReadMode ReadMode() const;
    PipeType Type() const;

    // Read, Write and Flush behave as PipeServer's (see there), with kErrorInvalidHandle after Close and no
    // "listening" state: the server's Disconnect or Close shows as kErrorBrokenPipe on reads and kErrorNoData
    // on writes.
    bool Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs = kInfinite,
              const std::vector<Waitable*>& stopEvents = {});
    bool Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs = kInfinite,
               const std::vector<Waitable*>& stopEvents = {});
    bool Flush(uint32_t timeoutMs = kPipeFlushTimeoutMs, const std::vector<Waitable*>& stopEvents = {});

    // Writes one message, then reads one (TransactNamedPipe), both within timeoutMs. Needs message read mode
    // (else kErrorBadPipe). The answer's result is Read's: kErrorMoreData when it was longer than outSize.
    bool Transact(const void* in, size_t inSize, void* out, size_t outSize, size_t* bytesRead,
                  uint32_t timeoutMs = kInfinite, const std::vector<Waitable*>& stopEvents = {});

    // The server process's user and process ids (from the socket's peer credentials).
    uint32_t PeerUid() const;
    uint32_t PeerPid() const;

    // Closes the handle: the server's instance sees the pipe end. Safe to call twice.
    void Close();

    // The pipe name as given to Open.
    const std::string& Name() const;

    class Impl;

private:
    explicit PipeClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
