#pragma once
// The framework service's TCP transport as the request tool uses it: one connection, the whole request, the
// sending side shut so that the service sees the request end, and the answer.
#include <cstdint>
#include <string>

namespace tarnrequest {

// kNotMember: the machine refused the user (not in the group kyvern), said on standard error.
enum class TransportStatus { kOk, kFailed, kNotMember };

class TcpRequestTransport {
public:
    // address: "a.b.c.d:port".
    explicit TcpRequestTransport(std::string address);

    // Connects (TCP keep-alive on: 90 s before the first probe, 1 s between probes), sends the request,
    // shuts the sending side and receives the answer into *answer: until answerSize bytes have come or the
    // service closed the connection. Blocks without a time-out of its own. On failure prints the tool's
    // message to standard error and returns kFailed. Never throws; no SIGPIPE.
    TransportStatus Exchange(const std::string& request, uint32_t answerSize, std::string* answer);

private:
    std::string address_;
};

} // namespace tarnrequest
