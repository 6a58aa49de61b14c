#pragma once
// The printer's USB node: a Unix stream socket that stands for a USB printer-class device. Each connection
// is one transfer. The bytes of every write transfer join one command stream, answered by one link of the
// printer; a connection half-closed without bytes is a bulk read, answered with the pending answer bytes of
// that link, or, when nothing is pending and no command awaits its answer, with the printer's status. A
// connection closed whole without bytes (a device handle opened and closed again) is no transfer.
//
// Lifetime: construct, Initialize (binds), Start (its thread), Stop (or the destructor), which removes the
// socket file. Transfers are served one at a time, as the device serves them.
#include "EventFd.h"

#include <string>
#include <thread>

namespace kyvemu {

class PrinterServer;

class UsbNode {
public:
    // How long a pending answer without a whole status frame stays open after its last byte before it is
    // handed over.
    static constexpr int kAnswerIdleMs = 20;
    // How long a transfer may take.
    static constexpr int kTransferTimeoutMs = 30000;

    explicit UsbNode(PrinterServer& printer);
    ~UsbNode();
    UsbNode(const UsbNode&) = delete;
    UsbNode& operator=(const UsbNode&) = delete;

    // Binds the socket at path (an existing file there is an error). False with *error.
    bool Initialize(const std::string& path, std::string* error);
    bool Start();
    void Stop();

private:
    void Loop();
    void Transfer(int client);
    // Sends bytes to the command link, made when none is open; false when the printer takes no link.
    bool ToCommandLink(const std::string& bytes);
    // The answer bytes pending on the command link (waiting for the first when a command awaits one).
    std::string TakeAnswer(int client);
    // The status, from a link half-closed at once.
    std::string ReadStatus();
    void CloseCommandLink();

    PrinterServer& printer_;
    std::string path_;
    int listenFd_ = -1;
    int commandFd_ = -1; // our end of the command link
    bool awaitingAnswer_ = false;
    EventFd stop_;
    std::thread thread_;
};

} // namespace kyvemu
