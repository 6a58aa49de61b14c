#pragma once
// One connected end of a pipe (server instance or client): the socket, message framing, read modes, and the
// rule that a message cut short by a time-out or stop breaks the connection instead of desynchronising it.
#include "PipeIo.h"

#include "platform/NamedPipeTypes.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Waitable;

class PipeConnection {
public:
    // Takes a connected, non-blocking socket whose hello has been exchanged. peerFirst: the peer usually speaks
    // first (a server's client sends its request right after the hello), so the first read receives before it
    // waits; a client's first read comes after its request and waits first.
    PipeConnection(UniqueFd fd, PipeType type, PipeReadMode readMode, PeerCredentials peer, bool peerFirst);
    ~PipeConnection();
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    // The contracts of PipeServer::Read/Write/Flush; the result code goes to *error (0 on success).
    // One reader and one writer may run at once; reads (writes) among themselves are serialised.
    bool Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs,
              const std::vector<Waitable*>& stopEvents, uint32_t* error);
    bool Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs,
               const std::vector<Waitable*>& stopEvents, uint32_t* error);
    bool Flush(uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents, uint32_t* error);

    bool SetReadMode(PipeReadMode mode, uint32_t* error);
    PipeReadMode ReadMode() const;
    PipeType Type() const { return type_; }

    // True when the peer has closed its end and nothing it sent is left to read (a client that came and went).
    bool PeerLeft();

    // Ends the connection for both sides: the peer reads the end and its writes fail; calls blocked on this
    // object return (kErrorBrokenPipe, kErrorNoData). Thread-safe; the socket is closed with the object.
    void Shutdown();

    const PeerCredentials& Peer() const { return peer_; }

private:
    // Reads of the two read modes; the caller holds readMutex_.
    bool ReadMessageNoLock(uint8_t* out, size_t size, size_t* bytesRead, const Deadline& deadline,
                           const std::vector<Waitable*>& stopEvents, uint32_t* error);
    bool ReadBytesNoLock(uint8_t* out, size_t size, size_t* bytesRead, const Deadline& deadline,
                         const std::vector<Waitable*>& stopEvents, uint32_t* error);
    // Waits for and receives more into buffer_: 0, or the failure (kErrorBrokenPipe at the end).
    uint32_t FillNoLock(const Deadline& deadline, const std::vector<Waitable*>& stopEvents);
    // Receives straight into out (large payloads skip the copy): up to size bytes, at least one.
    uint32_t ReceiveDirectNoLock(uint8_t* out, size_t size, size_t* received, const Deadline& deadline,
                                 const std::vector<Waitable*>& stopEvents);
    size_t BufferedNoLock() const { return end_ - start_; }
    void TakeNoLock(uint8_t* out, size_t count);
    uint32_t WriteAll(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size, size_t* sent,
                      const Deadline& deadline, const std::vector<Waitable*>& stopEvents);
    // Marks the connection broken and shuts the socket, so neither side reads a message cut in two.
    void Break(const char* why);

    UniqueFd fd_;
    const PipeType type_;
    std::atomic<PipeReadMode> readMode_;
    const PeerCredentials peer_;
    std::atomic<bool> broken_{false};

    std::mutex readMutex_;
    std::unique_ptr<uint8_t[]> buffer_; // bytes received and not yet read; allocated on the first read
    size_t start_ = 0;
    size_t end_ = 0;
    bool inMessage_ = false;   // a message-type pipe: the current message's header has been taken
    uint32_t messageRest_ = 0; // its bytes not yet read
    bool peerAhead_;           // the last receive found bytes waiting: the next one receives before it waits
    std::atomic<bool> answerExpected_{false}; // a write succeeded since the last read began

    std::mutex writeMutex_;
};

} // namespace platform
