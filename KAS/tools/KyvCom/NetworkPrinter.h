#pragma once
// A network printer reached directly over TCP port 9100, without the spooler or the printer I/O library.
//
// The host is a name when its first character is a letter (resolved to an IPv4 address), else a dotted IPv4
// address. Each call makes one connection and closes it; calls block without a time-out of their own (the
// system's connect and receive limits apply). Never throws; socket writes raise no SIGPIPE.
#include <cstdint>
#include <string>

namespace kyvcom {

constexpr uint16_t kPrinterTcpPort = 9100;

class NetworkPrinter {
public:
    explicit NetworkPrinter(std::string host, uint16_t port = kPrinterTcpPort);

    // Sends ESC, the command text, CR and a zero byte, shuts the sending side and receives one answer of at
    // most maxReply bytes into *answer. False with Error() on failure (also when the printer closed the
    // connection without a byte).
    bool SendCommand(const std::string& commandText, size_t maxReply, std::string* answer);

    // Sends nothing, shuts the sending side (the printer answers a connection closed without a command with
    // its status) and receives one answer of at most maxReply bytes.
    bool ReadAnswer(size_t maxReply, std::string* answer);

    // Why the last call failed, one line without line end.
    const std::string& Error() const { return error_; }

private:
    int Connect();
    bool Exchange(const std::string& request, size_t maxReply, std::string* answer);

    std::string host_;
    uint16_t port_;
    std::string error_;
};

} // namespace kyvcom
