#pragma once
// The "CMD" service: "CMD.SendCommand" (parameters "device", "command", optional "timeout" in ms) answers the
// printer's reply; a command that begins with "base64" is the Base64 text after that prefix and one separator,
// sent as bytes with a zero byte appended. "CMD.GetStatus" ("device") answers the raw status as 64
// hexadecimal digits, ":" and the session ID; "CMD.ResetCom" ("device", optional "timeout") frees the printer's
// communication session and answers "OK".
// "-32601" for a method the service does not have, "-32602" for a missing parameter.
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceCmdInterpreter : public IServiceInterpreter {
public:
    ServiceCmdInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    // Raises Poco::ApplicationException("Internal error") when the command manager cannot be made ready, and
    // passes on the Poco exceptions of the Base64 decoding.
    std::string Interpret(RpcFields& response) override;

    // The "timeout" parameter: an unsigned decimal (',' as thousands separator), its low 32 bits; 30000 when
    // absent or not a number.
    static int ParseTimeout(const RpcFields& request);

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
