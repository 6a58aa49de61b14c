#pragma once
// The "PRINT" service: "PRINT.Begin", "PRINT.End", "PRINT.GetJobID", "PRINT.Set", "PRINT.SetBitmap" and
// "PRINT.Print" over the print manager of the context registry ("ServicePrint"). One interpreter a request;
// it keeps no state. "-32601" for another method, "-32602" for a missing or invalid parameter; a missing
// print manager raises "Internal error".
#include "IServiceInterpreter.h"

#include <cstdint>
#include <vector>

namespace Tarn {

class IServicePrintManager;

class ServicePrintInterpreter : public IServiceInterpreter {
public:
    ServicePrintInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

    // "front" 1, "back" 2; 0 for anything else (compared exactly).
    static int FaceCode(const std::string& face);
    // "color" 1, "resin" 2, "varnish" 3; 0 for anything else.
    static int PanelCode(const std::string& panel);
    // Decodes "base64" + one separator character + standard base64 (blanks, tabs and line breaks skipped).
    // False for another prefix or text that is not base64.
    static bool DecodeImageData(const std::string& data, std::vector<uint8_t>* bytes);

private:
    const std::string* Parameter(const char* name) const;
    IServicePrintManager* Manager() const;

    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
