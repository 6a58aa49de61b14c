#pragma once
// The framework service's named-pipe transport as the request tool uses it: one transaction on a message
// pipe, the request as one message and the answer as one message.
#include "TcpRequestTransport.h"

#include <cstdint>
#include <string>

namespace tarnrequest {

class PipeRequestTransport {
public:
    // pipeName: "\\.\pipe\NAME".
    explicit PipeRequestTransport(std::string pipeName);

    // Opens the pipe (while every instance is busy: waits up to 5000 ms for one, then tries again), switches
    // to message read mode and makes one transaction. An answer longer than answerSize is cut to it and still
    // counts as answered. On failure prints the tool's message to standard error and returns kFailed.
    // Blocks without a time-out for the answer. Never throws.
    TransportStatus Exchange(const std::string& request, uint32_t answerSize, std::string* answer);

private:
    std::string pipeName_;
};

} // namespace tarnrequest
