#pragma once
// The printer's USB node as a character device: a pseudo-terminal pair in raw mode whose slave side stands
// for a USB printer-class device node. PATH is a symbolic link to the slave, so the printer I/O library opens
// it as it opens a printer's /dev/usb/lpN. The bytes a reader writes join one command stream, answered by one
// link of the printer; the answers go back on the node, each handed over whole (once its status frame is
// whole, or once it pauses for kAnswerIdleMs). A tty has no bulk read the printer could see, so a reader asks
// for a fresh status by suspending and resuming its output (tcflow TCOOFF, TCOON), which the node sees in
// packet mode; it answers with the printer's status as on a half-closed TCP connection.
//
// The node holds the slave open itself, so the pair outlives every reader: a reader may open, go away in the
// middle of an exchange and come back. What a gone reader left unread stays queued for the next one until the
// queue is full; then it is dropped.
//
// The node is one channel, as a USB printer's node is: commands, answers and status requests share it. The
// program makes a second one beside it at PATH-status when asked for (--usb-pty-status), a second channel of
// the printer on which status readings go while an exchange waits on the first.
//
// Lifetime: construct, Initialize (makes the pair and the link), Start (its thread), Stop (or the
// destructor), which removes the link.
#include "EventFd.h"

#include <string>
#include <thread>

namespace kyvemu {

class PrinterServer;

class PtyNode {
public:
    // How long a pending answer without a whole status frame stays open after its last byte before it is
    // handed over.
    static constexpr int kAnswerIdleMs = 20;
    // How long a status read on the printer may take.
    static constexpr int kStatusTimeoutMs = 30000;

    explicit PtyNode(PrinterServer& printer);
    ~PtyNode();
    PtyNode(const PtyNode&) = delete;
    PtyNode& operator=(const PtyNode&) = delete;

    // Makes the pair and the link at path (an existing file there is an error). False with *error.
    bool Initialize(const std::string& path, std::string* error);
    bool Start();
    void Stop();
    // The slave's own path (/dev/pts/N).
    const std::string& SlavePath() const { return slavePath_; }

private:
    void Loop();
    // A packet from the reader's side: command bytes, or a control byte (the status request).
    void FromReader();
    // Bytes from the command link.
    void FromPrinter();
    // Sends bytes to the command link, made when none is open; false when the printer takes no link.
    bool ToCommandLink(const std::string& bytes);
    // Puts bytes in the reader's queue; a queue that is full holds what a gone reader left, which goes.
    void ToReader(const std::string& bytes);
    // The status, from a link half-closed at once.
    std::string ReadStatus();
    void CloseCommandLink();

    PrinterServer& printer_;
    std::string path_;
    std::string slavePath_;
    int masterFd_ = -1;
    int holderFd_ = -1;  // the node's own open slave: the pair stays whole while no reader has it open
    int commandFd_ = -1; // our end of the command link
    std::string answer_; // bytes of the command link not handed over yet
    EventFd stop_;
    std::thread thread_;
};

} // namespace kyvemu
