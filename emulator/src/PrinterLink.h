#pragma once
// One TCP connection to the printer. Its thread reads the client's bytes, parses them (WireParser), answers
// each command with its reply and the status frame, and records everything in the journal. A client that
// half-closes the connection without having sent a command gets the status at once; then the link closes.
// An urgent (TCP out-of-band) byte asks for the status on a link that stays open; a printer without status
// frames has nothing to say to it and closes the link, as it does on a half-close.
//
// Lifetime: made and owned by PrinterServer; Start once; the destructor asks the thread to stop, joins it and
// closes the socket. RequestClose and Finished may be called from any thread.
#include "EventFd.h"
#include "WireEvent.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace kyvemu {

class Journal;
class PrinterState;

class PrinterLink {
public:
    // Takes ownership of the connected socket fd.
    PrinterLink(int id, int fd, PrinterState& state, Journal& journal, bool verbose);
    ~PrinterLink();
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    // Starts the link's thread; false when it cannot be started (the socket is then closed).
    bool Start();
    // Ends the link: any wait is cut short, nothing more is answered, the socket is shut down.
    void RequestClose();
    // The thread has ended (the socket is closed).
    bool Finished() const { return finished_.load(); }
    int Id() const { return id_; }

private:
    void Run();
    void Handle(const WireEvent& event, bool* sawCommand);
    // Answers a command as the printer does outside a job; note goes to its journal entry.
    void HandleCommand(const WireEvent& event, const std::string& note);
    // Sends one answer (reply text + frame) unless the printer drops it; records it. False when the link
    // is closing or the peer is gone.
    bool Answer(const std::string& kind, const WireEvent* event, const std::string& replyText, const std::string& note);
    // Sends an answer in pieces of pieceSize bytes with pauseMs between them (a printer whose answer arrives
    // in several segments).
    bool SendInPieces(const std::string& bytes, size_t pieceSize, int pauseMs);
    // The pause after a byte of a paced download (none when the pace is off); false when the link closes
    // meanwhile.
    bool PaceDownload();
    void CloseSocket();

    const int id_;
    int fd_;
    std::mutex fdMutex_;
    PrinterState& state_;
    Journal& journal_;
    const bool verbose_;
    EventFd wake_;
    std::atomic<bool> closing_{false};
    bool endLink_ = false; // the link's thread ends the link after the current event
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

} // namespace kyvemu
