#pragma once
// A pipe client session: reads a request (one pipe message, read in pieces of the receive buffer size), has
// it checked and processed, writes the answer as one message, and waits for the next request. The session
// ends when the client goes, the request does not begin like a JSON-RPC request or ends before it is
// complete, the request is larger than the configured cap (answered with "-32600" first), or a write fails;
// it then stops its instance, so the instance closes and is disposed of.
//
// An answer longer than one pipe message can carry is not cut short: the client gets the error
// kCodeAnswerTooLarge under the request's id instead, with a message that gives both sizes, and the session goes
// on.
#include "TarnGenericPipeServerConnectionSupervisor.h"

#include <string>
#include <vector>

namespace Tarn {

constexpr const char* kCodeAnswerTooLarge = "-32002";

// "(E) Answer too large for the pipe: <size> bytes, a pipe message carries at most <most> bytes".
std::string AnswerTooLargeMessage(size_t size, size_t most);

class TarnPipeServerConnectionSupervisor : public TarnGenericPipeServerConnectionSupervisor {
public:
    using TarnGenericPipeServerConnectionSupervisor::TarnGenericPipeServerConnectionSupervisor;
    ~TarnPipeServerConnectionSupervisor() override;

protected:
    void run() override;

private:
    // One request from its first piece to its answer; false when the session is to end.
    bool ServeRequest(std::vector<char>& receiveBuffer);
};

} // namespace Tarn
