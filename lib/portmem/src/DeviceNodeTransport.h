#pragma once
// The printer wire over a USB printer-class device node (/dev/usb/lpN): the node is opened once for the link
// and read and written without blocking, waiting in poll(). The node has one channel, so a fresh status is a
// read without a command (the printer answers a read with nothing pending with its status), made by the link
// under the exchange lock; while a command waits for its reply the link gives the device's last status frame
// instead (ChannelMemo).
//
// A node that is a terminal (a printer behind a serial or pseudo-terminal line) is put in raw mode when it is
// opened: bytes pass unchanged, nothing is echoed, no line editing or signals. A terminal carries no bulk
// read the printer could see, so the status request there is a suspend and resume of the output (tcflow
// TCOOFF, TCOON), which the printer's side sees as a flow-control change; a hang-up reads as the end of the
// link.
#include "ITransport.h"
#include "PortAddress.h"

#include <sys/types.h>

namespace portmem {

class DeviceNodeTransport : public ITransport {
public:
    explicit DeviceNodeTransport(const PortAddress& address);
    ~DeviceNodeTransport() override;
    DeviceNodeTransport(const DeviceNodeTransport&) = delete;
    DeviceNodeTransport& operator=(const DeviceNodeTransport&) = delete;

    // Opens the node read-write (a terminal in raw mode, its output resumed). Errors: 2 no such node, 5 no
    // access, 87 the path is not a character device, or a terminal that cannot be put in raw mode.
    IoResult Open(const WaitContext& wait, uint32_t* error) override;
    bool IsOpen() const override { return fd_ >= 0; }
    void Close() override;
    bool IsUsable() override;
    bool DiscardInput() override;
    IoResult Write(const uint8_t* data, size_t count, const WaitContext& wait, uint32_t* error) override;
    IoResult ReadSome(uint8_t* buffer, size_t size, size_t* received, const WaitContext& wait,
                      uint32_t* error) override;
    // A terminal node may have a status node beside it, its path followed by "-status" (the printer's
    // second channel, as a TCP printer's second connection); a printer-class node has none.
    bool HasStatusChannel() const override;
    bool IsShared() const override { return true; }
    std::unique_ptr<ITransport> OpenStatusChannel(const WaitContext& wait, uint32_t* error) override;
    // Before a read without a command: a terminal is asked for the status; a printer-class node needs nothing.
    IoResult RequestStatus(const WaitContext& wait, uint32_t* error) override;
    std::string LockKey() const override;
    std::string Describe() const override { return address_.devicePath; }

private:
    PortAddress address_;
    int fd_ = -1;
    dev_t device_ = 0; // the node's device number: names of one device share the lock
    bool terminal_ = false;
    bool statusNode_ = false; // this is the status node of another
};

} // namespace portmem
