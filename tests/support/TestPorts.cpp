#include "TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kyvtest {

namespace {

// Below Linux's default ephemeral range (32768 to 60999) and above the ports of the suite's own servers.
constexpr int kFirstPort = 20000;
constexpr int kLastPort = 32767;

std::mutex gHeldMutex;
std::vector<int> gHeld; // the reservations of this process, open until it ends

// The port's reservation across the machine's processes; -1 when another process (or this one) holds it.
int Reserve(int port) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "kyvern-test-port-" + std::to_string(port);
    std::memcpy(address.sun_path + 1, name.data(), name.size()); // abstract: sun_path[0] stays 0
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a server could listen on the port now (no listener, no connection left in any state).
bool Free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return free;
}

} // namespace

int ReserveLoopbackPorts(int count) {
    const int span = kLastPort - kFirstPort + 1 - (count - 1);
    if (count < 1 || span < 1) {
        throw std::runtime_error("cannot reserve " + std::to_string(count) + " ports");
    }
    // Processes start looking at different places, so that they seldom try the same ports.
    const auto seed = static_cast<unsigned long>(::getpid()) * 7919ul +
                      static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const int start = static_cast<int>(seed % static_cast<unsigned long>(span));
    for (int step = 0; step < span; ++step) {
        const int first = kFirstPort + (start + step) % span;
        std::vector<int> held;
        for (int port = first; port < first + count; ++port) {
            const int fd = Reserve(port);
            if (fd < 0 || !Free(port)) {
                if (fd >= 0) {
                    ::close(fd);
                }
                break;
            }
            held.push_back(fd);
        }
        if (static_cast<int>(held.size()) == count) {
            std::lock_guard<std::mutex> lock(gHeldMutex);
            gHeld.insert(gHeld.end(), held.begin(), held.end());
            return first;
        }
        for (int fd : held) {
            ::close(fd);
        }
    }
    throw std::runtime_error("no free loopback port to reserve");
}

} // namespace kyvtest
