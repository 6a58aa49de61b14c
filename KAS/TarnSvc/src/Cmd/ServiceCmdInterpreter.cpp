/*
 * Turns a request, held as named string fields, into one call on a ServiceCmdManager and returns a
 * result code. Interpret selects the branch by method name, and each branch runs CheckDevice
 * before it touches the device field or creates a manager. Refusals put a detail text into the
 * response, success puts the output there, and other failure codes are returned alone. Failure to
 * set up a manager leaves as a Poco exception, which Interpret does not catch.
 */
#include "ServiceCmdInterpreter.h"

#include "../../Include/PrintLog.h"
#include "DeviceLookup.h"
#include "ServiceCmdManager.h"

#include "platform/Text.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/NumberParser.h>

#include <iterator>
#include <sstream>

namespace Tarn {

namespace {

constexpr const char* kMethodSendCommand = "CMD.SendCommand";
constexpr const char* kMethodGetStatus = "CMD.GetStatus";
constexpr const char* kMethodResetCom = "CMD.ResetCom";
constexpr const char* kParamDevice = "device";
constexpr const char* kParamCommand = "command";
constexpr const char* kParamTimeout = "timeout";
constexpr const char* kBinaryPrefix = "base64";
// "base64" and the one separator character after it.
constexpr size_t kBinaryPrefixLength = 7;

// Throws instead of returning null, so the branches of Interpret use the result unchecked. Each
// request gets a manager of its own.
std::unique_ptr<ServiceCmdManager> MakeManager() {
    std::unique_ptr<ServiceCmdManager> manager = ServiceCmdManager::Create();
    if (!manager || !manager->Initialize()) {
        throw Poco::ApplicationException(kInternalErrorText);
    }
    return manager;
}

std::vector<uint8_t> DecodeBase64(const std::string& text) {
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(decoder)), std::istreambuf_iterator<char>());
    if (decoder.bad()) {
        throw Poco::DataFormatException("invalid Base64 command");
    }
    return bytes;
}

// "(E) Invalid params" naming the missing parameter, or "(W) Device not found" naming the printer and the
// machine's printers; "" when the request may go on.
std::string CheckDevice(const RpcFields& request, RpcFields& response) {
    const auto device = request.find(kParamDevice);
    if (device == request.end()) {
        response[kRpcErrorDetail] = MissingParameter(kParamDevice);
        return kCodeInvalidParams;
    }
    std::string unknown;
    if (!DeviceKnown(device->second, &unknown)) {
        response[kRpcErrorDetail] = unknown;
        return kCodeDeviceNotFound;
    }
    return std::string();
}

} // namespace

ServiceCmdInterpreter::ServiceCmdInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

// A missing or unparsable value gives the default. The comma is accepted as a thousands separator,
// so "30,000" reads as 30000. Only the low 32 bits are kept: 4294967297 becomes 1.
int ServiceCmdInterpreter::ParseTimeout(const RpcFields& request) {
    auto timeout = request.find(kParamTimeout);
    Poco::UInt64 value = 0;
    if (timeout != request.end() && Poco::NumberParser::tryParseUnsigned64(timeout->second, value, ',')) {
        return static_cast<int>(static_cast<uint32_t>(value));
    }
    return kDefaultCmdTimeoutMs;
}

std::string ServiceCmdInterpreter::Interpret(RpcFields& response) {
    (void)registry_;
    // This code stands for both a request without a method and one whose method matches no branch.
    std::string code = kCodeMethodNotFound;
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request]", CurrentThreadId());
    auto method = request_.find(kRpcMethod);
    if (method == request_.end()) {
        return code;
    }
    // May be the end iterator; it is dereferenced only after CheckDevice has returned an empty
    // string, which proves that the field exists.
    auto device = request_.find(kParamDevice);
    std::string output;
    if (method->second == kMethodSendCommand) {
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [SendCommand]",
                 CurrentThreadId());
        auto command = request_.find(kParamCommand);
        // A missing command is reported here only if a device was named. When both are missing,
        // CheckDevice below refuses the request for the device, so command is valid once that
        // check has passed.
        if (command == request_.end() && device != request_.end()) {
            response[kRpcErrorDetail] = MissingParameter(kParamCommand);
            return kCodeInvalidParams;
        }
        const std::string refused = CheckDevice(request_, response);
        if (!refused.empty()) {
            return refused;
        }
        const int timeout = ParseTimeout(request_);
        std::unique_ptr<ServiceCmdManager> manager = MakeManager();
        const std::u16string printer = platform::Utf8ToUtf16(device->second);
        const std::string& text = command->second;
        // Only the six letters are compared, so any text that begins with them is treated as
        // binary, whatever character comes seventh.
        if (text.compare(0, std::string(kBinaryPrefix).size(), kBinaryPrefix) == 0) {
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [SendCommand] [binary]",
                     CurrentThreadId());
            // For "base64,QUJD" the first seven characters are skipped and QUJD decodes to 41 42
            // 43. The minimum covers a bare "base64", where starting at 7 would be past the end
            // and make substr throw; it yields an empty command instead.
            std::vector<uint8_t> bytes = DecodeBase64(text.substr(std::min(kBinaryPrefixLength, text.size())));
            // The zero counts as part of the command: the three bytes of the example go to the
            // device as four.
            bytes.push_back(0);
            code = manager->SendBinaryCommand(printer, bytes, timeout, output);
        } else {
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [SendCommand] [textual]",
                     CurrentThreadId());
            code = manager->SendCommand(printer, text, timeout, output);
        }
    } else if (method->second == kMethodGetStatus) {
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [GetStatus]",
                 CurrentThreadId());
        // A status request takes no timeout, so a timeout field in it is ignored.
        const std::string refused = CheckDevice(request_, response);
        if (!refused.empty()) {
            return refused;
        }
        std::unique_ptr<ServiceCmdManager> manager = MakeManager();
        code = manager->GetStatus(platform::Utf8ToUtf16(device->second), output);
    } else if (method->second == kMethodResetCom) {
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [ResetCom]",
                 CurrentThreadId());
        // The same order as for SendCommand: the device is checked first, so a refused request
        // never creates a manager.
        const std::string refused = CheckDevice(request_, response);
        if (!refused.empty()) {
            return refused;
        }
        const int timeout = ParseTimeout(request_);
        std::unique_ptr<ServiceCmdManager> manager = MakeManager();
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceCmdInterpreter] [Command service request] [ResetCom]",
                 CurrentThreadId());
        code = manager->ResetCom(platform::Utf8ToUtf16(device->second), timeout, output);
    } else {
        return code;
    }
    // Output is published only on success; otherwise the response carries no result field from
    // here and the caller has just the code.
    if (code == kCodeSuccess) {
        response[kRpcResult] = output;
    }
    return code;
}

} // namespace Tarn
