/*
 * Turns one print request, given as named text fields, into a call of the print manager. Interpret
 * picks the operation by the method's name, checks the parameters it needs and returns the
 * manager's code or a refusal of its own. The response receives the result on success, or a detail
 * that names the parameter or device at fault. The manager is looked up in the registry only when
 * a checked request is about to be passed on.
 */
#include "ServicePrintInterpreter.h"

#include "DeviceLookup.h"
#include "IServicePrintManager.h"
#include "ITransversalContextProvider.h"
#include "../../Include/PrintLog.h"
#include "TarnKeys.h"

#include "platform/Text.h"

#include <Poco/Exception.h>

#include <initializer_list>
#include <utility>

namespace Tarn {

namespace {

constexpr const char* kParamSession = "session";
constexpr const char* kParamDevice = "device";
constexpr const char* kParamData = "data";
constexpr const char* kParamFace = "face";
constexpr const char* kParamPanel = "panel";
constexpr const char* kImagePrefix = "base64";

constexpr const char* kMethodBegin = "PRINT.Begin";
constexpr const char* kMethodEnd = "PRINT.End";
constexpr const char* kMethodGetJobId = "PRINT.GetJobID";
constexpr const char* kMethodSet = "PRINT.Set";
constexpr const char* kMethodSetBitmap = "PRINT.SetBitmap";
constexpr const char* kMethodPrint = "PRINT.Print";

// Gives the six-bit value of a base64 digit, for example 27 for 'b'. The -1 covers '=' too, which
// DecodeImageData handles before it calls this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::u16string U16(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

void LogRequest(const char16_t* operation) {
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServicePrintInterpreter] [Print service request] [%s]",
             CurrentThreadId(), operation);
}

void LogDetail(const char16_t* operation, const std::string& value) {
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServicePrintInterpreter] [Print service request] [%s] [%s]",
             CurrentThreadId(), operation, U16(value));
}

// The code with what of the request it refers to (the error's message names it).
std::string Refuse(RpcFields& response, const char* code, const std::string& detail) {
    response[kRpcErrorDetail] = detail;
    return code;
}

// "(E) Invalid params" naming the first of the required parameters that is missing; "" when all are there.
std::string Missing(RpcFields& response, std::initializer_list<std::pair<const char*, const std::string*>> required) {
    for (const auto& parameter : required) {
        if (parameter.second == nullptr) {
            return Refuse(response, kCodeInvalidParams, MissingParameter(parameter.first));
        }
    }
    // Interpret calls this only after it has seen a null parameter, so its calls return from
    // inside the loop.
    return std::string();
}

} // namespace

ServicePrintInterpreter::ServicePrintInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

// The match is exact, with case; 0 stands for an unknown name, here and in PanelCode, and
// Interpret turns it into a refusal.
int ServicePrintInterpreter::FaceCode(const std::string& face) {
    return face == "front" ? kFaceFront : face == "back" ? kFaceBack : 0;
}

int ServicePrintInterpreter::PanelCode(const std::string& panel) {
    return panel == "color" ? kPanelColor : panel == "resin" ? kPanelResin : panel == "varnish" ? kPanelVarnish : 0;
}

// Decodes strictly: besides white space, only digits of the standard alphabet and correct padding
// pass. In "base64,TWFu" the digits give 19, 22, 5 and 46, which join to 0x4D616E and so to the
// three bytes of "Man". On false, bytes may hold a part of the picture and must not be used.
bool ServicePrintInterpreter::DecodeImageData(const std::string& data, std::vector<uint8_t>* bytes) {
    if (data.compare(0, 6, kImagePrefix) != 0 || data.size() < 6) {
        return false;
    }
    bytes->clear();
    // Four digits make three bytes, so this covers the whole result; the prefix only makes it a
    // little too large.
    bytes->reserve(data.size() * 3 / 4);
    uint32_t group = 0;
    int count = 0;
    int padding = 0;
    // Index 6 holds the separator, which may be any character, so the digits start at 7. If
    // nothing follows, the picture is empty and the result is true.
    for (size_t i = 7; i < data.size(); ++i) {
        const char c = data[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            // Padding only completes the last group.
            if (count < 2) {
                return false;
            }
            ++padding;
            // Shifts in six zero bits, so the first byte lies at bit 16 whatever the padding.
            // "TQ==" gives 0x4D0000, of which only the byte 0x4D is kept.
            group <<= 6;
        } else {
            const int value = Base64Value(c);
            // After the first '=' no digit may follow, so "TQ=A" is refused.
            if (value < 0 || padding > 0) {
                return false;
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        if (++count == 4) {
            bytes->push_back(static_cast<uint8_t>(group >> 16));
            if (padding < 2) {
                bytes->push_back(static_cast<uint8_t>(group >> 8));
            }
            if (padding < 1) {
                bytes->push_back(static_cast<uint8_t>(group));
            }
            // A padded group must be the last one: "TQ==" may be followed by white space, but
            // "TQ==TWFu" is refused.
            if (padding > 0 && i + 1 < data.size() && data.find_first_not_of(" \t\r\n", i + 1) != std::string::npos) {
                return false;
            }
            group = 0;
            count = 0;
        }
    }
    // One to three characters left over mean a cut or unpadded text, such as "TQ" without its
    // "==".
    return count == 0;
}

// The pointer leads into request_ and holds only as long as that entry does. Null means that the
// field is absent; an empty value gives a pointer to an empty string.
const std::string* ServicePrintInterpreter::Parameter(const char* name) const {
    const auto found = request_.find(name);
    return found != request_.end() ? &found->second : nullptr;
}

// The registry stores void pointers, so the cast cannot be checked. Whoever registers
// kContextPrint must convert an IServicePrintManager pointer to void, not a pointer to the derived
// class. Without a registry or an entry this throws, so Interpret can end in an exception instead
// of a code.
IServicePrintManager* ServicePrintInterpreter::Manager() const {
    auto* manager =
        registry_ != nullptr ? static_cast<IServicePrintManager*>(registry_->GetContext(kContextPrint)) : nullptr;
    if (manager == nullptr) {
        throw Poco::ApplicationException(kInternalErrorText);
    }
    return manager;
}

std::string ServicePrintInterpreter::Interpret(RpcFields& response) {
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServicePrintInterpreter] [Print service request]", CurrentThreadId());
    const std::string* method = Parameter(kRpcMethod);
    if (method == nullptr) {
        return kCodeMethodNotFound;
    }
    // Fetched ahead for all methods, though not every method needs each of them; the branches
    // below test for null before use.
    const std::string* session = Parameter(kParamSession);
    const std::string* device = Parameter(kParamDevice);
    const std::string* data = Parameter(kParamData);
    std::string out;
    std::string code;

    if (*method == kMethodBegin) {
        LogRequest(u"Begin");
        if (device == nullptr) {
            return Refuse(response, kCodeInvalidParams, MissingParameter(kParamDevice));
        }
        // A printer the machine does not have gets no session: the card would be rendered and fail only at Print.
        std::string unknown;
        if (!DeviceKnown(*device, &unknown)) {
            return Refuse(response, kCodeDeviceNotFound, unknown);
        }
        if (session != nullptr) {
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [ServicePrintInterpreter] [Print service request] [Begin] [%s] [%s]",
                     CurrentThreadId(), U16(*device), U16(*session));
            code = Manager()->BeginSessionEx(*device, *session, out);
        } else {
            LogDetail(u"Begin", *device);
            code = Manager()->BeginSession(*device, out);
        }
    } else if (*method == kMethodEnd) {
        LogRequest(u"End");
        // One of the two is enough. When both are given, the session decides and the device is
        // ignored.
        if (session == nullptr && device == nullptr) {
            return Refuse(response, kCodeInvalidParams, "\"session\" or \"device\" is missing");
        }
        LogDetail(u"End", session != nullptr ? *session : *device);
        code = session != nullptr ? Manager()->EndSession(*session, out) : Manager()->EndSessionEx(*device, out);
    } else if (*method == kMethodGetJobId) {
        LogRequest(u"GetJobID");
        if (device == nullptr) {
            return Refuse(response, kCodeInvalidParams, MissingParameter(kParamDevice));
        }
        LogDetail(u"GetJobID", *device);
        code = Manager()->GetSession(*device, out);
    } else if (*method == kMethodSet) {
        LogRequest(u"Set");
        if (session == nullptr || data == nullptr) {
            return Missing(response, {{kParamSession, session}, {kParamData, data}});
        }
        LogDetail(u"Set", *session);
        code = Manager()->Set(*session, *data, out);
    } else if (*method == kMethodSetBitmap) {
        LogRequest(u"SetBitmap");
        const std::string* face = Parameter(kParamFace);
        const std::string* panel = Parameter(kParamPanel);
        if (session == nullptr || data == nullptr || face == nullptr || panel == nullptr) {
            return Missing(response,
                           {{kParamSession, session}, {kParamData, data}, {kParamFace, face}, {kParamPanel, panel}});
        }
        LogDetail(u"SetBitmap", *session);
        const int faceCode = FaceCode(*face);
        const int panelCode = PanelCode(*panel);
        std::vector<uint8_t> image;
        // Face and panel are checked before the picture is decoded, so a wrong name costs no
        // decoding.
        if (faceCode == 0) {
            return Refuse(response, kCodeInvalidParams,
                          InvalidParameter(kParamFace, *face, "it takes \"front\" or \"back\""));
        }
        if (panelCode == 0) {
            return Refuse(response, kCodeInvalidParams,
                          InvalidParameter(kParamPanel, *panel, "it takes \"color\", \"resin\" or \"varnish\""));
        }
        // DecodeImageData makes the same test, but here a wrong prefix gets a message of its own.
        // The message repeats at most 16 characters of the data, since a whole picture may be very
        // long.
        if (data->compare(0, 6, kImagePrefix) != 0) {
            return Refuse(response, kCodeInvalidParams,
                          InvalidParameter(kParamData, data->substr(0, 16),
                                           "it takes \"base64\", one separator and the picture in base64"));
        }
        if (!DecodeImageData(*data, &image)) {
            return Refuse(response, kCodeInvalidParams,
                          "\"data\" is no base64 after its \"base64\" prefix (standard alphabet, \"=\" padding)");
        }
        code = Manager()->SetBitmap(*session, faceCode, panelCode, image, out);
    } else if (*method == kMethodPrint) {
        LogRequest(u"Print");
        if (session == nullptr) {
            return Refuse(response, kCodeInvalidParams, MissingParameter(kParamSession));
        }
        LogDetail(u"Print", *session);
        code = Manager()->Print(*session, out);
    } else {
        return kCodeMethodNotFound;
    }
    // The result field is set on success only; for any other code, out is dropped.
    if (code == kCodeSuccess) {
        response[kRpcResult] = out;
    }
    return code;
}

} // namespace Tarn
