/*
 * Gives a test its own end of a TCP connection and cuts the incoming byte stream into answers.
 * Received bytes gather in buffer_; the read methods look there first and call Fill for more, so
 * whatever follows one answer stays for the next call. Fill alone receives, and it sets closed_
 * once the stream ends or fails. Connect has to succeed before the other calls make sense.
 */
#include "TestLink.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emutest {

TestLink::~TestLink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// host is a numeric IPv4 address, since inet_pton resolves no names. After a failed connect the
// socket stays in fd_ until the destructor closes it.
bool TestLink::Connect(const std::string& host, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

bool TestLink::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just a part, hence the loop. MSG_NOSIGNAL turns a write to a closed peer
        // into a false return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TestLink::SendUrgent() {
    const char request = 0x05;
    return ::send(fd_, &request, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}

void TestLink::HalfClose() {
    ::shutdown(fd_, SHUT_WR);
}

// True means that bytes were added to buffer_. False covers a timeout as well as the end of the
// stream; closed_ tells the two apart.
bool TestLink::Fill(int timeoutMs) {
    if (closed_) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

std::string TestLink::ReadAnswer(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        size_t zero = buffer_.find('\0');
        // The length can be read once both bytes after the zero are there. For "OK", zero, 0x00
        // 0x04, the zero is at 2 and the length is 4, so the answer is complete at 9 bytes.
        if (zero != std::string::npos && buffer_.size() >= zero + 3) {
            size_t length = (static_cast<uint8_t>(buffer_[zero + 1]) << 8) | static_cast<uint8_t>(buffer_[zero + 2]);
            if (buffer_.size() >= zero + 3 + length) {
                std::string answer = buffer_.substr(0, zero + 3 + length);
                buffer_.erase(0, answer.size());
                return answer;
            }
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        // The time left is worked out anew on each round, so bytes that trickle in don't extend
        // the deadline. On a timeout a partial answer stays in buffer_.
        if (left <= 0 || !Fill(left)) {
            return std::string();
        }
    }
}

std::string TestLink::ReadTextAnswer(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        size_t zero = buffer_.find('\0');
        if (zero != std::string::npos) {
            std::string answer = buffer_.substr(0, zero + 1);
            buffer_.erase(0, zero + 1);
            return answer;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !Fill(left)) {
            return std::string();
        }
    }
}

bool TestLink::NothingFor(int ms) {
    // closed_ is tested last because Fill also returns false when the peer closes, and that must
    // not count as silence.
    return buffer_.empty() && !Fill(ms) && !closed_;
}

bool TestLink::WaitClosed(int timeoutMs, std::string* rest) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            return false;
        }
        Fill(left);
    }
    if (rest != nullptr) {
        *rest = buffer_;
    }
    return true;
}

std::string ReplyText(const std::string& answer) {
    return std::string(answer.c_str());
}

} // namespace emutest
