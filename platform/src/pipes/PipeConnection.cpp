#include "PipeConnection.h"

#include "platform/DebugOutput.h"
#include "platform/PipeWire.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace platform {

namespace {

// Received bytes wait here until read; one receive usually brings a small message and its header together.
constexpr size_t kBufferSize = 64 * 1024;
// A read that still needs this much of a message receives it straight into the caller's buffer.
constexpr size_t kDirectThreshold = 16 * 1024;
// Frame and message up to this size are copied together and sent with one plain send.
constexpr size_t kJoinedWriteMax = 4096;
// Flush looks at the unread bytes every few ms (nothing signals "the peer has read everything"); the peer's
// close ends a wait at once.
constexpr int kFlushMaxSliceMs = 10;

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

} // namespace

PipeConnection::PipeConnection(UniqueFd fd, PipeType type, PipeReadMode readMode, PeerCredentials peer, bool peerFirst)
    : fd_(std::move(fd)), type_(type), readMode_(readMode), peer_(peer), peerAhead_(peerFirst) {}

PipeConnection::~PipeConnection() = default;

PipeReadMode PipeConnection::ReadMode() const {
    return readMode_.load();
}

bool PipeConnection::SetReadMode(PipeReadMode mode, uint32_t* error) {
    if (mode == PipeReadMode::Message && type_ != PipeType::Message) {
        *error = kErrorInvalidParameter;
        return false;
    }
    readMode_ = mode;
    *error = kErrorSuccess;
    return true;
}

void PipeConnection::Break(const char* why) {
    if (!broken_.exchange(true)) {
        OutputDebugLine(std::string("[pipes] connection broken: ") + why);
        ::shutdown(fd_.Get(), SHUT_RDWR);
    }
}

void PipeConnection::Shutdown() {
    broken_ = true;
    ::shutdown(fd_.Get(), SHUT_RDWR);
}

bool PipeConnection::PeerLeft() {
    std::lock_guard<std::mutex> lock(readMutex_);
    if (BufferedNoLock() > 0 || inMessage_) {
        return false;
    }
    char byte;
    ssize_t n = ::recv(fd_.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && !WouldBlock(errno) && errno != EINTR);
}

void PipeConnection::TakeNoLock(uint8_t* out, size_t count) {
    std::memcpy(out, buffer_.get() + start_, count);
    start_ += count;
}

uint32_t PipeConnection::FillNoLock(const Deadline& deadline, const std::vector<Waitable*>& stopEvents) {
    if (start_ == end_) {
        start_ = end_ = 0;
    } else if (end_ == kBufferSize) {
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    size_t received = 0;
    uint32_t result = ReceiveDirectNoLock(buffer_.get() + end_, kBufferSize - end_, &received, deadline, stopEvents);
    end_ += received;
    return result;
}

uint32_t PipeConnection::ReceiveDirectNoLock(uint8_t* out, size_t size, size_t* received, const Deadline& deadline,
                                             const std::vector<Waitable*>& stopEvents) {
    *received = 0;
    // Receive first while the peer keeps ahead of us (a stream: the bytes are mostly there by the time they
    // are asked for); once a receive finds nothing, wait first (a request and answer exchange: the answer is
    // not there yet, and a receive before the wait would only add a call). A receive that fills all the room
    // it was given means more is queued: receive first again. A stop event signalled before the call still
    // wins (Read checks them first); one signalled later ends the call once it would block. When this end
    // wrote last, the peer is answering: its answer is first looked for a short while (ReceiveExpected).
    bool waitFirst = !peerAhead_;
    bool expected = answerExpected_.exchange(false);
    for (;;) {
        ssize_t n;
        if (waitFirst && expected) {
            expected = false;
            n = ReceiveExpected(fd_.Get(), out, size, deadline);
        } else {
            if (waitFirst) {
                uint32_t waited = WaitForSocket(fd_.Get(), POLLIN, deadline, stopEvents);
                if (waited != kErrorSuccess) {
                    return waited;
                }
            }
            n = ::recv(fd_.Get(), out, size, MSG_DONTWAIT);
        }
        if (n > 0) {
            *received = static_cast<size_t>(n);
            if (static_cast<size_t>(n) == size) {
                peerAhead_ = true;
            }
            return kErrorSuccess;
        }
        if (n == 0) {
            return kErrorBrokenPipe;
        }
        if (errno == EINTR) {
            waitFirst = false;
            continue;
        }
        if (!WouldBlock(errno)) {
            return kErrorBrokenPipe;
        }
        peerAhead_ = false;
        waitFirst = true;
    }
}

bool PipeConnection::Read(void* buffer, size_t size, size_t* bytesRead, uint32_t timeoutMs,
                          const std::vector<Waitable*>& stopEvents, uint32_t* error) {
    Deadline deadline(timeoutMs);
    size_t ignored = 0;
    size_t& count = bytesRead != nullptr ? *bytesRead : ignored;
    count = 0;
    if (buffer == nullptr && size > 0) {
        *error = kErrorInvalidParameter;
        return false;
    }
    std::lock_guard<std::mutex> lock(readMutex_);
    if (broken_) {
        *error = kErrorBrokenPipe;
        return false;
    }
    uint32_t stopped = CheckStopEvents(stopEvents);
    if (stopped != kErrorSuccess) {
        *error = stopped;
        return false;
    }
    if (!buffer_) {
        // Not zeroed: only what was received is ever read from it.
        buffer_.reset(new uint8_t[kBufferSize]);
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (type_ == PipeType::Message && readMode_ == PipeReadMode::Message) {
        return ReadMessageNoLock(out, size, &count, deadline, stopEvents, error);
    }
    return ReadBytesNoLock(out, size, &count, deadline, stopEvents, error);
}

bool PipeConnection::ReadMessageNoLock(uint8_t* out, size_t size, size_t* bytesRead, const Deadline& deadline,
                                       const std::vector<Waitable*>& stopEvents, uint32_t* error) {
    if (!inMessage_) {
        while (BufferedNoLock() < kPipeFrameHeaderSize) {
            // A header that came in part stays in the buffer: a failure here loses nothing.
            uint32_t filled = FillNoLock(deadline, stopEvents);
            if (filled != kErrorSuccess) {
                *error = filled;
                return false;
            }
        }
        messageRest_ = GetLe32(buffer_.get() + start_);
        start_ += kPipeFrameHeaderSize;
        inMessage_ = true;
    }
    size_t want = std::min<size_t>(size, messageRest_);
    size_t got = 0;
    while (got < want) {
        size_t buffered = BufferedNoLock();
        if (buffered > 0) {
            size_t take = std::min(buffered, want - got);
            TakeNoLock(out + got, take);
            got += take;
            continue;
        }
        uint32_t result;
        if (want - got >= kDirectThreshold) {
            size_t received = 0;
            result = ReceiveDirectNoLock(out + got, want - got, &received, deadline, stopEvents);
            got += received;
        } else {
            result = FillNoLock(deadline, stopEvents);
        }
        if (result != kErrorSuccess) {
            if (got > 0) {
                // Part of the message went into the caller's buffer of a read that fails: the rest could only
                // be read as if it were a whole message, so the connection ends here.
                Break(result == kErrorBrokenPipe ? "the peer closed in the middle of a message"
                                                 : "a read ended in the middle of a message");
            }
            *error = result;
            return false;
        }
    }
    messageRest_ -= static_cast<uint32_t>(want);
    *bytesRead = want;
    if (messageRest_ == 0) {
        inMessage_ = false;
        *error = kErrorSuccess;
        return true;
    }
    *error = kErrorMoreData;
    return false;
}

bool PipeConnection::ReadBytesNoLock(uint8_t* out, size_t size, size_t* bytesRead, const Deadline& deadline,
                                     const std::vector<Waitable*>& stopEvents, uint32_t* error) {
    const bool framed = type_ == PipeType::Message;
    size_t got = 0;
    while (got < size) {
        if (framed && !inMessage_) {
            if (BufferedNoLock() < kPipeFrameHeaderSize) {
                if (got > 0) {
                    break; // return what has arrived
                }
                uint32_t filled = FillNoLock(deadline, stopEvents);
                if (filled != kErrorSuccess) {
                    *error = filled;
                    return false;
                }
                continue;
            }
            messageRest_ = GetLe32(buffer_.get() + start_);
            start_ += kPipeFrameHeaderSize;
            inMessage_ = messageRest_ > 0; // an empty message carries nothing for a byte reader
            continue;
        }
        size_t limit = size - got;
        if (framed) {
            limit = std::min<size_t>(limit, messageRest_);
        }
        size_t take = 0;
        uint32_t result = kErrorSuccess;
        size_t buffered = BufferedNoLock();
        if (buffered > 0) {
            take = std::min(buffered, limit);
            TakeNoLock(out + got, take);
        } else if (got > 0) {
            break;
        } else if (limit >= kDirectThreshold) {
            result = ReceiveDirectNoLock(out + got, limit, &take, deadline, stopEvents);
        } else {
            result = FillNoLock(deadline, stopEvents);
        }
        if (result != kErrorSuccess) {
            *error = result; // nothing was taken yet: byte reads never lose their place
            return false;
        }
        got += take;
        if (framed) {
            messageRest_ -= static_cast<uint32_t>(take);
            inMessage_ = messageRest_ > 0;
        }
    }
    *bytesRead = got;
    *error = kErrorSuccess;
    return true;
}

uint32_t PipeConnection::WriteAll(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size,
                                  size_t* sent, const Deadline& deadline, const std::vector<Waitable*>& stopEvents) {
    const size_t total = headerSize + size;
    *sent = 0;
    // A short message goes out of one buffer with a plain send, which costs less than gathering its pieces.
    uint8_t joined[kJoinedWriteMax];
    const bool join = headerSize > 0 && total <= sizeof joined;
    if (join) {
        std::memcpy(joined, header, headerSize);
        if (size > 0) {
            std::memcpy(joined + headerSize, data, size);
        }
    }
    while (*sent < total) {
        ssize_t n;
        if (join) {
            n = ::send(fd_.Get(), joined + *sent, total - *sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        } else {
            iovec parts[2];
            int count = 0;
            if (*sent < headerSize) {
                parts[count++] = {const_cast<uint8_t*>(header) + *sent, headerSize - *sent};
                if (size > 0) {
                    parts[count++] = {const_cast<uint8_t*>(data), size};
                }
            } else {
                parts[count++] = {const_cast<uint8_t*>(data) + (*sent - headerSize), total - *sent};
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = static_cast<size_t>(count);
            n = ::sendmsg(fd_.Get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (n > 0) {
            *sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || WouldBlock(errno)) {
            uint32_t waited = WaitForSocket(fd_.Get(), POLLOUT, deadline, stopEvents);
            if (waited != kErrorSuccess) {
                return waited;
            }
            continue;
        }
        if (errno == ENOBUFS || errno == ENOMEM) {
            return kErrorNotEnoughMemory;
        }
        return kErrorNoData; // EPIPE, ECONNRESET: the peer has closed its end
    }
    return kErrorSuccess;
}

bool PipeConnection::Write(const void* data, size_t size, size_t* bytesWritten, uint32_t timeoutMs,
                           const std::vector<Waitable*>& stopEvents, uint32_t* error) {
    Deadline deadline(timeoutMs);
    size_t ignored = 0;
    size_t& count = bytesWritten != nullptr ? *bytesWritten : ignored;
    count = 0;
    if (data == nullptr && size > 0) {
        *error = kErrorInvalidParameter;
        return false;
    }
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (broken_) {
        *error = kErrorNoData;
        return false;
    }
    uint32_t stopped = CheckStopEvents(stopEvents);
    if (stopped != kErrorSuccess) {
        *error = stopped;
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    if (type_ == PipeType::Message) {
        if (size > 0xFFFFFFFFu) {
            *error = kErrorInvalidParameter;
            return false;
        }
        uint8_t header[kPipeFrameHeaderSize];
        PutLe32(header, static_cast<uint32_t>(size));
        uint32_t result = WriteAll(header, sizeof(header), bytes, size, &sent, deadline, stopEvents);
        if (result != kErrorSuccess) {
            if (sent > 0) {
                Break(result == kErrorNoData ? "the peer closed in the middle of a message"
                                             : "a write ended in the middle of a message");
            }
            *error = result;
            return false;
        }
        count = size;
        answerExpected_ = true;
        *error = kErrorSuccess;
        return true;
    }
    uint32_t result = WriteAll(nullptr, 0, bytes, size, &sent, deadline, stopEvents);
    count = sent;
    answerExpected_ = result == kErrorSuccess;
    *error = result;
    return result == kErrorSuccess;
}

bool PipeConnection::Flush(uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents, uint32_t* error) {
    Deadline deadline(timeoutMs);
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (broken_) {
        *error = kErrorBrokenPipe;
        return false;
    }
    uint32_t stopped = CheckStopEvents(stopEvents);
    if (stopped != kErrorSuccess) {
        *error = stopped;
        return false;
    }
    int slice = 1;
    bool peerOpen = true;
    for (;;) {
        // Bytes this end sent that the peer has not read yet (freed as the peer reads them, or when it closes).
        int queued = 0;
        if (::ioctl(fd_.Get(), SIOCOUTQ, &queued) != 0) {
            OutputDebugLine(std::string("[pipes] cannot read the send queue: ") + std::strerror(errno));
            *error = kErrorGenFailure;
            return false;
        }
        if (queued <= 0) {
            *error = kErrorSuccess;
            return true;
        }
        int left = deadline.RemainingMs();
        if (left == 0) {
            *error = kErrorSemTimeout;
            return false;
        }
        const int sliceMs = left < 0 ? slice : std::min(slice, left);
        uint32_t slept;
        if (peerOpen) {
            // The peer usually reads the last message and closes: its close frees the queue and ends the wait,
            // so the flush does not sleep out a slice after the peer is done.
            slept = WaitForSocket(fd_.Get(), POLLRDHUP, Deadline(static_cast<uint32_t>(sliceMs)), stopEvents);
            if (slept == kErrorSuccess) {
                peerOpen = false; // the peer shut its end (or the socket failed): sleep from now on
                continue;
            }
            if (slept == kErrorSemTimeout) {
                slept = kErrorSuccess;
            }
        } else {
            slept = SleepWithStopEvents(sliceMs, stopEvents);
        }
        if (slept != kErrorSuccess) {
            *error = slept;
            return false;
        }
        slice = std::min(slice * 2, kFlushMaxSliceMs);
    }
}

} // namespace platform
