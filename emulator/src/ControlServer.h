#pragma once
// The control channel: a Unix stream socket (mode 0600, so only the emulator's own user drives it; 0660 for a
// socket shared with the group of its folder) on which tests and tools send one JSON request a line and read
// one JSON answer a line (ControlCommands). One thread serves every control connection in turn; requests are
// short, so none waits long.
//
// Lifetime: construct, Initialize (binds and listens), Start, Stop (or the destructor), which joins the
// thread and removes the socket file.
#include "ControlCommands.h"
#include "EventFd.h"

#include <functional>
#include <string>
#include <thread>

namespace kyvemu {

class ControlServer {
public:
    // At most this many control connections at once; a request line may be at most kMaxLine bytes.
    static constexpr size_t kMaxClients = 32;
    static constexpr size_t kMaxLine = size_t(1) << 20;

    // onQuit is called on the control thread after a "quit" request has been answered.
    ControlServer(ControlContext context, std::function<void()> onQuit);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Who may connect: the emulator's own user, or also the group of the socket's folder (a folder of the
    // machine root, setgid, hands its group on to the socket).
    enum class Access { kOwner, kGroup };

    // Listens on the socket path. A stale socket there (nobody listening) is replaced; a socket on which
    // another program listens, and any other file, is an error.
    bool Initialize(const std::string& path, std::string* error, Access access = Access::kOwner);
    bool Start();
    void Stop();

private:
    void Loop();

    ControlContext context_;
    std::function<void()> onQuit_;
    std::string path_;
    int listenFd_ = -1;
    EventFd stop_;
    std::thread thread_;
};

} // namespace kyvemu
