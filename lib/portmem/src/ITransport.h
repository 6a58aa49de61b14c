#pragma once
// The byte link under a printer handle: a TCP connection or a USB printer-class device node. Calls block in
// platform::PollWithHandles, so the wait's handles end them at once. Not thread-safe: the owning link
// serialises its calls.
#include "WaitContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace portmem {

enum class IoResult {
    Ok,
    TimedOut, // the wait's deadline passed
    Stopped,  // one of the wait's handles was signalled
    Closed,   // the printer ended the link (end of stream, hang-up)
    Failed,   // any other error (platform error in *error)
};

class ITransport {
public:
    virtual ~ITransport() = default;

    // Opens the link (connects, opens the device node). *error: a platform error code on failure.
    virtual IoResult Open(const WaitContext& wait, uint32_t* error) = 0;
    virtual bool IsOpen() const = 0;
    // Closes the link; Open may be called again. Never blocks.
    virtual void Close() = 0;

    // Ends the link for good when its owner closes it: tells the printer no more is coming and takes in what
    // it still sends, for at most boundMs, before closing. A link closed with unread replies pending is reset
    // rather than closed, and the printer may then drop the end of what it was given.
    virtual void Finish(uint32_t boundMs) {
        (void)boundMs;
        Close();
    }

    // True when the open link has not been ended by the printer. Never blocks; reads nothing.
    virtual bool IsUsable() = 0;

    // Drops whatever the printer sent that nobody asked for (a reply that came after its read gave up).
    // Never blocks. False when the link turned out closed by the printer (the caller reopens it).
    virtual bool DiscardInput() = 0;

    // Writes all count bytes.
    virtual IoResult Write(const uint8_t* data, size_t count, const WaitContext& wait, uint32_t* error) = 0;

    // Waits until at least one byte has arrived and reads at most size bytes; *received is the count.
    virtual IoResult ReadSome(uint8_t* buffer, size_t size, size_t* received, const WaitContext& wait,
                              uint32_t* error) = 0;

    // True when the transport reaches the printer over a second channel for a fresh status (TCP). USB has
    // none: the caller reads the status on the link itself, under the exchange lock, without a command.
    virtual bool HasStatusChannel() const = 0;

    // A second connection to the same printer for status readings, opened but not yet asked anything; the
    // link keeps it from one reading to the next. Null with *error set when it fails.
    virtual std::unique_ptr<ITransport> OpenStatusChannel(const WaitContext& wait, uint32_t* error) = 0;

    // On a status channel: asks the printer for its status, which comes as an answer with an empty text. On a
    // transport without one: what the link must do, before its read without a command, for the printer to
    // answer that read with its status.
    virtual IoResult RequestStatus(const WaitContext& wait, uint32_t* error) = 0;

    // True when other links, of this process or others, read the same channel (a device node): a status
    // reading on such a channel is made under the channel's own lock (its LockKey).
    virtual bool IsShared() const { return false; }

    // Identifies the printer device for the exchange lock: links by spooler name and by address that reach the
    // same device give the same key.
    virtual std::string LockKey() const = 0;

    // The address for log lines.
    virtual std::string Describe() const = 0;
};

} // namespace portmem
