#pragma once
// A network printer reached directly over TCP port 9100, without the spooler or the printer I/O library.
//
// The host is a name when its first character is a letter (resolved to an IPv4 address), else a dotted IPv4
// address. Each call makes one connection and closes it; the whole exchange, from connecting to the answer,
// ends within the call's time-out (a host name is resolved before it starts). A printer that closes the
// connection without a byte has answered with nothing: the call succeeds with an empty answer. Never throws;
// socket writes raise no SIGPIPE.
#include <chrono>
#include <cstdint>
#include <string>

namespace kyvcom {

constexpr uint16_t kPrinterTcpPort = 9100;

class NetworkPrinter {
public:
    explicit NetworkPrinter(std::string host, uint16_t port = kPrinterTcpPort);

    // Sends ESC, the command text, CR and a zero byte, shuts the sending side and receives once, at most
    // maxReply bytes, into *answer. False with Error() on failure, also when the exchange took timeoutMs.
    bool SendCommand(const std::string& commandText, size_t maxReply, uint32_t timeoutMs, std::string* answer);

    // Sends nothing and leaves the sending side open (a printer may take the end of what it receives as the
    // end of the conversation), then receives once, at most maxReply bytes, waiting up to timeoutMs for them.
    // False with Error() on failure, also when nothing came within timeoutMs.
    bool ReadAnswer(size_t maxReply, uint32_t timeoutMs, std::string* answer);

    // Why the last call failed, one line without line end.
    const std::string& Error() const { return error_; }

private:
    using Deadline = std::chrono::steady_clock::time_point;

    int Connect(Deadline deadline, uint32_t timeoutMs);
    bool Send(int fd, const std::string& request);
    // One receive, waiting until the deadline for the first bytes.
    bool Receive(int fd, size_t maxReply, Deadline deadline, uint32_t timeoutMs, std::string* answer);
    // Waits until fd is ready for events or the deadline has passed; false with Error() set otherwise.
    bool WaitReady(int fd, short events, Deadline deadline, uint32_t timeoutMs, const char* what);

    std::string host_;
    uint16_t port_;
    std::string error_;
};

} // namespace kyvcom
