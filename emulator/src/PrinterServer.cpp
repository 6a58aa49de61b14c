#include "PrinterServer.h"

#include "PrinterLink.h"
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kyvemu {

PrinterServer::PrinterServer(PrinterState& state, Journal& journal, bool verbose)
    : state_(state), journal_(journal), verbose_(verbose) {}

PrinterServer::~PrinterServer() {
    Stop();
}

bool PrinterServer::IsLoopback(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

bool PrinterServer::Initialize(const std::string& host, uint16_t port, std::string* error) {
    if (!IsLoopback(host)) {
        *error = "refusing to listen on \"" + host + "\": only loopback addresses 127.x.y.z are allowed";
        return false;
    }
    if (!stop_.Valid()) {
        *error = "cannot create an eventfd";
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    listenFd_ = fd;
    host_ = host;
    port_ = ntohs(address.sin_port);
    return true;
}

std::string PrinterServer::Address() const {
    return host_ + ":" + std::to_string(port_);
}

bool PrinterServer::Start() {
    if (listenFd_ < 0 || thread_.joinable()) {
        return false;
    }
    try {
        thread_ = std::thread([this] { AcceptLoop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void PrinterServer::Stop() {
    stop_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
    std::vector<std::unique_ptr<PrinterLink>> links;
    {
        std::lock_guard<std::mutex> lock(linksMutex_);
        links.swap(links_);
    }
    for (auto& link : links) {
        link->RequestClose();
    }
    links.clear(); // joins every link thread
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

int PrinterServer::CloseLinks() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    int open = 0;
    for (auto& link : links_) {
        if (!link->Finished()) {
            ++open;
        }
        link->RequestClose();
    }
    return open;
}

int PrinterServer::LinkCount() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    int open = 0;
    for (auto& link : links_) {
        if (!link->Finished()) {
            ++open;
        }
    }
    return open;
}

void PrinterServer::ReapFinishedLinksNoLock() {
    for (auto it = links_.begin(); it != links_.end();) {
        if ((*it)->Finished()) {
            it = links_.erase(it); // joins the ended thread
        } else {
            ++it;
        }
    }
}

void PrinterServer::AcceptLoop() {
    try {
        while (true) {
            SocketIo::Wait wait = SocketIo::WaitReadable(listenFd_, stop_.Fd(), -1);
            if (wait != SocketIo::Wait::kReady) {
                break;
            }
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            std::lock_guard<std::mutex> lock(linksMutex_);
            ReapFinishedLinksNoLock();
            if (links_.size() >= kMaxLinks) {
                std::fprintf(stderr, "kyvern-emulator: too many links (%zu), connection refused\n", links_.size());
                ::close(fd);
                continue;
            }
            int id = nextLinkId_++;
            auto link = std::make_unique<PrinterLink>(id, fd, state_, journal_, verbose_);
            if (!link->Start()) {
                std::fprintf(stderr, "kyvern-emulator: cannot start a thread for link %d\n", id);
                continue;
            }
            if (verbose_) {
                std::fprintf(stderr, "kyvern-emulator: link %d connected\n", id);
            }
            links_.push_back(std::move(link));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyvern-emulator: accept loop: %s\n", e.what());
    }
}

} // namespace kyvemu
