#include "VirtualCard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace kyvemu {

namespace {

// The card's answer to reset: a T=0 card with two historical bytes.
const uint8_t kAtr[] = {0x3B, 0x02, 0x14, 0x50};
constexpr uint8_t kPowerOff = 0x00;
constexpr uint8_t kPowerOn = 0x01;
constexpr uint8_t kRequestAtr = 0x04;
constexpr size_t kMaxMessage = 65535;
// How long a removal waits for vpcd's next request, and lets the PC/SC service see the empty reader.
constexpr int kLeaveWaitMs = 3000;
constexpr int kSettleMs = 50;

bool ReadExactly(int fd, uint8_t* data, size_t size, const std::atomic<bool>& stop) {
    size_t got = 0;
    while (got < size) {
        pollfd p = {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (stop) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool SendMessage(int fd, const uint8_t* data, size_t size) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size & 0xFF)};
    out.insert(out.end(), data, data + size);
    return ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
}

} // namespace

VirtualCard::~VirtualCard() {
    Remove();
}

bool VirtualCard::Insert(const std::string& host, uint16_t port, bool answering) {
    Remove();
    inserted_ = true;
    if (!answering) {
        return true;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (fd < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        atrRequested_ = false;
    }
    stop_ = false;
    served_ = false;
    fd_ = fd;
    thread_ = std::thread([this, fd] { Serve(fd); });
    return true;
}

bool VirtualCard::WaitAtrRequested(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return atrAsked_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return atrRequested_; });
}

void VirtualCard::Remove() {
    // The card leaves at vpcd's next request, which then goes unanswered: vpcd (and the PC/SC service with it)
    // finds the reader empty at once instead of at some later poll.
    leaving_ = true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        left_.wait_for(lock, std::chrono::milliseconds(kLeaveWaitMs), [this] { return served_; });
    }
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    const int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    }
    inserted_ = false;
    leaving_ = false;
}

void VirtualCard::Serve(int fd) {
    ServeRequests(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    served_ = true;
    left_.notify_all();
}

void VirtualCard::ServeRequests(int fd) {
    std::vector<uint8_t> message;
    // vpcd asks the ATR to see whether a card is there; the ATR asked after power-on is the PC/SC service
    // taking the card into use.
    bool powered = false;
    while (!stop_) {
        uint8_t length[2];
        if (!ReadExactly(fd, length, 2, stop_)) {
            return;
        }
        const size_t size = (size_t(length[0]) << 8) | length[1];
        if (size == 0 || size > kMaxMessage) {
            return;
        }
        message.resize(size);
        if (!ReadExactly(fd, message.data(), size, stop_)) {
            return;
        }
        if (leaving_) {
            break;
        }
        if (size == 1) {
            if (message[0] == kRequestAtr) {
                if (!SendMessage(fd, kAtr, sizeof(kAtr))) {
                    return;
                }
                if (powered) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    atrRequested_ = true;
                    atrAsked_.notify_all();
                }
            } else if (message[0] == kPowerOn) {
                powered = true;
            } else if (message[0] == kPowerOff) {
                powered = false;
            }
            continue; // power off, power on and reset have no answer
        }
        const uint8_t done[] = {0x90, 0x00};
        if (!SendMessage(fd, done, sizeof(done))) {
            return;
        }
    }
}

} // namespace kyvemu
