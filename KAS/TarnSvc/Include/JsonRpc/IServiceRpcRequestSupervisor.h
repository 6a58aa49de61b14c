#pragma once
// Framing and dispatch of one request held in a transport session's request buffer.
#include <string>

namespace Tarn {

class IServiceRpcRequestSupervisor {
public:
    virtual ~IServiceRpcRequestSupervisor() = default;
    // Whether the buffer can hold a JSON-RPC request at all: its first byte other than a space (0x20 only) is
    // '{' or '['. False for an empty buffer or one of spaces only.
    virtual bool IsRequestTypeValid() = 0;
    // Whether the buffer holds a whole request: the brackets of the first '{' or '[' balance (strings and
    // backslash escapes taken into account). Looks only at the bytes appended since the last call.
    virtual bool IsRequestComplete() = 0;
    // Overwrites response with the complete JSON-RPC response to the request in the buffer.
    virtual void ProcessRequest(std::string& response) = 0;
};

} // namespace Tarn
