#pragma once
// A network printer reached directly over TCP port 9100, without the spooler or the printer I/O library.
//
// The host is a name when its first character is a letter (resolved to an IPv4 address), else a dotted IPv4
// address. Each call makes one connection and closes it. Connecting, and the command's receive, block without a
// time-out of their own (the system's limits apply); the read's receive has one. A printer that closes the
// connection without a byte has answered with nothing: the call succeeds with an empty answer. Never throws;
// socket writes raise no SIGPIPE.
#include <cstdint>
#include <string>

namespace kyvcom {

constexpr uint16_t kPrinterTcpPort = 9100;

class NetworkPrinter {
public:
    explicit NetworkPrinter(std::string host, uint16_t port = kPrinterTcpPort);

    // Sends ESC, the command text, CR and a zero byte, shuts the sending side and receives once, at most
    // maxReply bytes, into *answer. False with Error() on failure.
    bool SendCommand(const std::string& commandText, size_t maxReply, std::string* answer);

    // Sends nothing and leaves the sending side open (a printer may take the end of what it receives as the
    // end of the conversation), then receives once, at most maxReply bytes, waiting up to timeoutMs for them.
    // False with Error() on failure, also when nothing came within timeoutMs.
    bool ReadAnswer(size_t maxReply, uint32_t timeoutMs, std::string* answer);

    // Why the last call failed, one line without line end.
    const std::string& Error() const { return error_; }

private:
    int Connect();
    bool Send(int fd, const std::string& request);
    // One receive; timeoutMs < 0 waits without limit.
    bool Receive(int fd, size_t maxReply, int64_t timeoutMs, std::string* answer);

    std::string host_;
    uint16_t port_;
    std::string error_;
};

} // namespace kyvcom
