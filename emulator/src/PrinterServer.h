#pragma once
// The printer's TCP listener on a loopback address. Every accepted connection becomes a PrinterLink with a
// thread of its own; all links share the one PrinterState.
//
// Lifetime: construct, Initialize (binds and listens), Start (accept thread), Stop (or the destructor):
// stops accepting, closes every link and joins every thread. CloseLinks and LinkCount may be called from any
// thread while it runs.
#include "EventFd.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kyvemu {

class Journal;
class PrinterLink;
class PrinterState;

class PrinterServer {
public:
    // At most this many links at once; further connections are accepted and closed at once.
    static constexpr size_t kMaxLinks = 256;

    PrinterServer(PrinterState& state, Journal& journal, bool verbose);
    ~PrinterServer();
    PrinterServer(const PrinterServer&) = delete;
    PrinterServer& operator=(const PrinterServer&) = delete;

    // Binds host (a dotted IPv4 loopback address, 127.x.y.z) and port (0: the system chooses). False with
    // *error when the address is not loopback or cannot be bound.
    bool Initialize(const std::string& host, uint16_t port, std::string* error);
    // "host:port" actually bound.
    std::string Address() const;
    uint16_t Port() const { return port_; }

    bool Start();
    void Stop();

    // Switches the printer off (false: the listening socket is closed, so connections are refused, and every
    // link is closed) or on again (true: listens again on the same address and port). False when the address
    // cannot be bound again (*error says why). Switching to the current state does nothing.
    bool SetPower(bool on, std::string* error);
    bool Powered();

    // Makes a link of a connected stream socket (taking the fd), as for an accepted connection; its id, or 0
    // when the printer is off or has too many links (the fd is then closed).
    int AdoptLink(int fd);

    // Closes every open link; returns how many were open.
    int CloseLinks();
    int LinkCount();

    // True for a dotted IPv4 address in 127.0.0.0/8.
    static bool IsLoopback(const std::string& host);

private:
    void AcceptLoop();
    // Runs the restarts that commands ask for ("Srs", a download that takes effect) once their answer is sent.
    void RestartLoop();
    void ReapFinishedLinksNoLock();
    // Binds host:port without listening; the socket or -1.
    static int Bind(const std::string& host, uint16_t port);
    // Binds and listens on host_:port; the socket or -1 with *error.
    int Listen(const std::string& host, uint16_t port, std::string* error);

    PrinterState& state_;
    Journal& journal_;
    const bool verbose_;
    int listenFd_ = -1;
    std::string host_;
    uint16_t port_ = 0;
    EventFd stop_;
    // Wakes the accept loop when the listening socket changes (power switched).
    EventFd powerChanged_;
    std::mutex listenMutex_; // guards listenFd_ and powered_ against SetPower
    bool powered_ = true;
    int reservedFd_ = -1; // while switched off: the address, bound but not listening
    bool stopping_ = false;
    std::thread thread_;
    std::thread restartThread_;
    std::mutex linksMutex_;
    std::vector<std::unique_ptr<PrinterLink>> links_;
    int nextLinkId_ = 1;
};

} // namespace kyvemu
