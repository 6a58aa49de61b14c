#pragma once
// The manager of the parameter service ("TARN"): reads the service's run-time parameters and changes those of
// the TCP request server, which it finds in the context registry under "tcp". Lives for one request.
#include <string>

namespace Tarn {

class IServiceTarnManager {
public:
    virtual ~IServiceTarnManager() = default;
    // False when already initialised or without a registry.
    virtual bool Initialize() = 0;
    // "0" with the value; "2100" for a key that cannot be read, "-32603" without a TCP server, "2000" for an
    // empty value.
    virtual std::string GetParam(const std::string& key, std::string& value) = 0;
    // "0" with value "OK"; "2100" for a key that cannot be set, "-32603" without a TCP server, "2001" when the
    // server refused the value or could not start. callerLocal: starting the TCP server is refused ("2001") to a
    // caller that is not on this machine.
    virtual std::string SetParam(const std::string& key, const std::string& data, bool callerLocal,
                                 std::string& value) = 0;
};

} // namespace Tarn
