/*
 * Plays a USB device node on a Unix stream socket, where each client connection is one transfer. A
 * single thread accepts clients one after another: bytes a client writes go on to a command link
 * to the printer, and a client that writes nothing is given an answer or the status. The link and
 * the awaiting flag outlast a connection, so a command written on one can be answered on a later
 * one. Initialize must succeed before Start, and Stop ends the thread before it releases what the
 * thread uses.
 */
#include "UsbNode.h"

#include "NodeLinks.h"
#include "PrinterServer.h"
#include "SocketIo.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kyvemu {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because a negative timeout would make poll wait without limit.
int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

UsbNode::UsbNode(PrinterServer& printer) : printer_(printer) {}

UsbNode::~UsbNode() {
    Stop();
}

bool UsbNode::Initialize(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, to leave room for the terminating zero that the
    // zeroed address supplies.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        *error = "USB node path \"" + path + "\" is empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        *error = "cannot bind the USB node \"" + path + "\": " + std::strerror(errno);
        if (listenFd_ >= 0) {
            ::close(listenFd_);
            listenFd_ = -1;
        }
        return false;
    }
    path_ = path;
    return true;
}

bool UsbNode::Start() {
    if (listenFd_ < 0 || !stop_.Valid()) {
        return false;
    }
    // The std::thread constructor throws when the system cannot create a thread; the caller gets
    // false instead.
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void UsbNode::Stop() {
    // The signal must come before the join, as Loop polls without a timeout. The link is closed
    // only after the join because the thread uses it. A second call, as from the destructor, finds
    // nothing left to release.
    stop_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseCommandLink();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
}

void UsbNode::Loop() {
    while (!stop_.IsSignalled()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) {
            break;
        }
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // An exception leaving the thread function would end the whole process. Caught here, it
        // costs one transfer, and the client is still closed below.
        try {
            Transfer(client);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kyvern-emulator: USB node: %s\n", e.what());
        }
        ::close(client);
    }
}

void UsbNode::Transfer(int client) {
    std::string written;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTransferTimeoutMs);
    if (!nodelinks::ReadToEnd(client, stop_.Fd(), deadline, &written)) {
        return;
    }
    if (!written.empty()) {
        ToCommandLink(written);
        return; // closing the connection ends the write
    }
    // No events are asked for, since poll reports POLLHUP regardless; the zero timeout only takes
    // a look.
    pollfd peer{client, 0, 0};
    if (::poll(&peer, 1, 0) > 0 && (peer.revents & POLLHUP) != 0) {
        return; // closed whole, not half-closed: a handle opened and closed again asks for nothing
    }
    std::string answer = TakeAnswer(client);
    // The status is sent only when no command is waiting. If an answer is late, the client gets
    // nothing and the flag stays set, so a later read can still collect it.
    if (answer.empty() && !awaitingAnswer_) {
        answer = ReadStatus();
    }
    SocketIo::SendAll(client, answer, stop_.Fd(), kTransferTimeoutMs);
}

bool UsbNode::ToCommandLink(const std::string& bytes) {
    if (commandFd_ < 0 && (commandFd_ = nodelinks::OpenLink(printer_)) < 0) {
        return false;
    }
    if (!SocketIo::SendAll(commandFd_, bytes, stop_.Fd(), kTransferTimeoutMs)) {
        // Part of the bytes may already be sent; dropping the link keeps the next command from
        // being joined to that fragment.
        CloseCommandLink();
        return false;
    }
    awaitingAnswer_ = true;
    return true;
}

std::string UsbNode::TakeAnswer(int client) {
    std::string answer;
    if (commandFd_ < 0) {
        awaitingAnswer_ = false;
        return answer;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTransferTimeoutMs);
    char chunk[64 * 1024];
    while (nodelinks::WholeAnswerLength(answer) == 0) {
        // Until the first byte: as long as a command awaits its answer and the reader is there; then until
        // the answer is whole or pauses (an answer without status frame).
        const int wait = !answer.empty() ? kAnswerIdleMs : (awaitingAnswer_ ? Remaining(deadline) : 0);
        // The client is watched for a hang-up only, so an answer that has not begun to arrive
        // stays on the link for the next reader. With no command waiting, the timeout is zero and
        // only bytes already there are taken.
        pollfd fds[3] = {{commandFd_, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}, {client, 0, 0}};
        const int ready = ::poll(fds, 3, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (fds[1].revents & POLLIN) != 0 || (fds[2].revents & POLLHUP) != 0) {
            break;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t n = ::read(commandFd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            // Bytes received before the end are still returned. If there were none, the cleared
            // flag makes Transfer send the status instead.
            CloseCommandLink(); // the printer ended the link (a restart): the next write makes another
            break;
        }
        answer.append(chunk, static_cast<size_t>(n));
    }
    if (!answer.empty()) {
        awaitingAnswer_ = false;
    }
    return answer;
}

std::string UsbNode::ReadStatus() {
    return nodelinks::ReadStatus(printer_, stop_.Fd(), kTransferTimeoutMs);
}

void UsbNode::CloseCommandLink() {
    if (commandFd_ >= 0) {
        ::close(commandFd_);
        commandFd_ = -1;
    }
    // No answer can arrive over a closed link, so leaving this set would hold back the status from
    // later readers.
    awaitingAnswer_ = false;
}

} // namespace kyvemu
