#include "ServiceJsonRpcRequestSupervisor.h"

#include "CallerOrigin.h"
#include "IDataBufferManager.h"
#include "IServiceInterpreter.h"
#include "../../Include/PrintLog.h"
#include "ServiceErrorTable.h"
#include "TarnKeys.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>
#include <Poco/NumberParser.h>

#include <array>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>
#include <vector>

namespace Tarn {

namespace {

// A stream buffer that appends everything written to it to a string, unbuffered: the library's string formatter
// writes straight into the response.
class AppendToString : public std::streambuf {
public:
    explicit AppendToString(std::string& text) : text_(text) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text_.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        text_.append(bytes, static_cast<size_t>(count));
        return count;
    }

private:
    std::string& text_;
};

// Which ASCII characters the library's string formatter writes as they are, asked of the formatter once.
const std::array<bool, 128>& PlainAscii() {
    static const std::array<bool, 128> plain = [] {
        std::array<bool, 128> table{};
        for (size_t c = 0; c < table.size(); ++c) {
            const std::string one(1, static_cast<char>(c));
            std::ostringstream out;
            Poco::JSON::Stringifier::formatString(one, out, 0);
            table[c] = out.str() == one;
        }
        return table;
    }();
    return plain;
}

// A stream onto the response for the library's string formatter, made the first time a value needs it (most
// responses are plain ASCII throughout, and a stream costs more to make than such a response to write).
class FormatterStream {
public:
    explicit FormatterStream(std::string& text) : buffer_(text) {}
    std::ostream& Get() {
        if (!out_) {
            out_ = std::make_unique<std::ostream>(&buffer_);
        }
        return *out_;
    }

private:
    AppendToString buffer_;
    std::unique_ptr<std::ostream> out_;
};

// Appends value as the library's string formatter writes it, quoted: a run of plain ASCII at once, every other
// run (escapes, non-ASCII) by the formatter itself through out, which appends to text. An ASCII byte is never
// part of a multi-byte character, so each run comes out as it does inside the whole value.
void AppendJsonString(const std::string& value, std::string& text, FormatterStream& out) {
    const std::array<bool, 128>& plain = PlainAscii();
    auto isPlain = [&plain](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < plain.size() && plain[byte];
    };
    text.push_back('"');
    for (size_t at = 0; at < value.size();) {
        size_t end = at;
        while (end < value.size() && isPlain(value[end])) {
            ++end;
        }
        text.append(value, at, end - at);
        at = end;
        while (end < value.size() && !isPlain(value[end])) {
            ++end;
        }
        if (end > at) {
            Poco::JSON::Stringifier::formatString(value.substr(at, end - at), out.Get(), 0);
            at = end;
        }
    }
    text.push_back('"');
}

// The result response: the members in the order an insertion-ordered library object keeps them ("jsonrpc"
// first, a field of that name replacing its value in place), each name and value written as the library's
// string formatter writes it for its stringifier, in the compact layout. Built in one string of about its final
// size: no copy of a value into a library object, nor of the whole text out of a string stream, so a large
// result costs time and memory in proportion to its size.
std::string BuildResultResponse(const RpcFields& fields) {
    std::vector<std::pair<const std::string*, const std::string*>> members;
    const std::string version = kRpcVersion;
    const std::string versionName = kRpcJsonRpc;
    const std::string idName = kRpcId;
    const std::string noId;
    members.emplace_back(&versionName, &version);
    for (const auto& entry : fields) {
        if (entry.first == versionName) {
            members.front().second = &entry.second;
        } else if (entry.first != idName) {
            members.emplace_back(&entry.first, &entry.second);
        }
    }
    auto id = fields.find(idName);
    members.emplace_back(&idName, id == fields.end() ? &noId : &id->second);

    size_t size = 2; // the braces
    for (const auto& member : members) {
        size += member.first->size() + member.second->size() + 6; // four quotes, a colon and a comma
    }
    std::string text;
    text.reserve(size); // enough unless a name or value needs escapes
    FormatterStream out(text);
    text.push_back('{');
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            text.push_back(',');
        }
        AppendJsonString(*members[i].first, text, out);
        text.push_back(':');
        AppendJsonString(*members[i].second, text, out);
    }
    text.push_back('}');
    return text;
}

// A scan of a request of the common form: one object whose members' values are strings, "params" (if any) an
// object whose members' values are strings, every string printable ASCII with the escapes \" \\ \/ \b \f \n
// \r \t, no name twice in an object, JSON white space around the parts and nothing else after the object.
// Whatever else a text holds (other values, \u escapes, control characters or bytes above 127, a name given
// twice, text after the object, a text cut short) ends the scan: the library reads that text, with its own
// verdict. For a text the scan reads, the library would read the same members.
class FlatRequestScan {
public:
    struct Member {
        std::string name;
        std::string value;
    };

    explicit FlatRequestScan(const std::string& text) : at_(text.data()), end_(text.data() + text.size()) {}

    // The top level's members, and those of "params" (hasParams tells an empty object from none).
    bool Read(std::vector<Member>& members, std::vector<Member>& params, bool& hasParams) {
        hasParams = false;
        if (!Object(members, &params, &hasParams)) {
            return false;
        }
        SkipSpace();
        return at_ == end_;
    }

private:
    void SkipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
            ++at_;
        }
    }

    bool Take(char c) {
        SkipSpace();
        if (at_ == end_ || *at_ != c) {
            return false;
        }
        ++at_;
        return true;
    }

    bool String(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        for (;;) {
            const char* run = at_;
            while (at_ != end_) {
                const auto c = static_cast<unsigned char>(*at_);
                if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                    break;
                }
                ++at_;
            }
            out.append(run, static_cast<size_t>(at_ - run));
            if (at_ == end_) {
                return false;
            }
            const char c = *at_++;
            if (c == '"') {
                return true;
            }
            if (c != '\\' || at_ == end_) {
                return false; // a control character or a byte beyond printable ASCII
            }
            switch (*at_++) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            default:
                return false; // \u and anything unknown
            }
        }
    }

    static bool Named(const std::vector<Member>& members, const std::string& name) {
        for (const Member& member : members) {
            if (member.name == name) {
                return true;
            }
        }
        return false;
    }

    // An object of string members; at the top level (params given) "params" may be an object of its own.
    bool Object(std::vector<Member>& members, std::vector<Member>* params, bool* hasParams) {
        if (!Take('{')) {
            return false;
        }
        SkipSpace();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        do {
            Member member;
            if (!String(member.name) || !Take(':') || Named(members, member.name)) {
                return false;
            }
            SkipSpace();
            if (params != nullptr && member.name == kRpcParams && at_ != end_ && *at_ == '{') {
                if (!Object(*params, nullptr, nullptr)) {
                    return false;
                }
                *hasParams = true;
            } else if (!String(member.value)) {
                return false;
            }
            members.push_back(std::move(member));
        } while (Take(','));
        return Take('}');
    }

    const char* at_;
    const char* end_;
};

// The fields of a request the scan reads, as the library's reading gives them; false when the scan does not
// read it.
bool ScanFlatRequest(const std::string& text, RpcFields& fields, std::string& code) {
    // Room for the members of a usual request: no growth while they are read.
    std::vector<FlatRequestScan::Member> members;
    members.reserve(4);
    std::vector<FlatRequestScan::Member> params;
    params.reserve(4);
    bool hasParams = false;
    if (!FlatRequestScan(text).Read(members, params, hasParams)) {
        return false;
    }
    const std::string* version = nullptr;
    std::string* method = nullptr;
    std::string* id = nullptr;
    for (FlatRequestScan::Member& member : members) {
        if (member.name == kRpcJsonRpc) {
            version = &member.value;
        } else if (member.name == kRpcMethod) {
            method = &member.value;
        } else if (member.name == kRpcId) {
            id = &member.value;
        } else if (member.name == kRpcParams && hasParams) {
            continue;
        } else if (member.name == kRpcParams) {
            // "params" as a string: the library's reading finds no object there.
            fields.clear();
            code = kCodeInvalidRequest;
            return true;
        }
    }
    fields.clear();
    if (version == nullptr || *version != kRpcVersion || method == nullptr || id == nullptr) {
        code = kCodeInvalidRequest;
        return true;
    }
    fields[kRpcMethod] = std::move(*method);
    fields[kRpcId] = std::move(*id);
    for (FlatRequestScan::Member& member : params) {
        fields[member.name] = std::move(member.value);
    }
    code = kCodeSuccess;
    return true;
}

} // namespace

ServiceJsonRpcRequestSupervisor::ServiceJsonRpcRequestSupervisor(IDataBufferManager* buffer,
                                                                 ITransversalContextProvider* registry)
    : buffer_(buffer), registry_(registry) {}

bool ServiceJsonRpcRequestSupervisor::IsRequestTypeValid() {
    const std::string& text = buffer_->GetBuffer();
    while (typeScan_ < text.size() && text[typeScan_] == ' ') {
        ++typeScan_;
    }
    if (typeScan_ >= text.size()) {
        return false;
    }
    return text[typeScan_] == '{' || text[typeScan_] == '[';
}

bool ServiceJsonRpcRequestSupervisor::IsRequestComplete() {
    if (complete_) {
        return true;
    }
    const std::string& text = buffer_->GetBuffer();
    size_t i = completeScan_;
    if (!opened_) {
        // The first bracket anywhere opens the request; quotes are not considered in this search.
        i = text.find_first_of("{[", completeScan_);
        if (i == std::string::npos) {
            completeScan_ = text.size();
            return false;
        }
        opener_ = text[i];
        closer_ = opener_ == '{' ? '}' : ']';
        depth_ = 1;
        opened_ = true;
        ++i;
    }
    for (; i < text.size(); ++i) {
        if (skipNext_) {
            skipNext_ = false;
            continue;
        }
        const char c = text[i];
        if (c == '\\') {
            skipNext_ = true; // a backslash skips itself and the next character, inside strings and out
        } else if (c == '"') {
            inString_ = !inString_;
        } else if (!inString_) {
            if (c == opener_) {
                ++depth_;
            } else if (c == closer_ && --depth_ == 0) {
                complete_ = true;
                ++i;
                break;
            }
        }
    }
    completeScan_ = i;
    return complete_;
}

std::string ServiceJsonRpcRequestSupervisor::DeserializeRpcRequest(const std::string& text, RpcFields& fields) {
    std::string code;
    if (ScanFlatRequest(text, fields, code)) {
        return code;
    }
    return DeserializeRpcRequestByLibrary(text, fields);
}

std::string ServiceJsonRpcRequestSupervisor::DeserializeRpcRequestByLibrary(const std::string& text,
                                                                            RpcFields& fields) {
    fields.clear();
    try {
        Poco::JSON::Parser parser;
        Poco::Dynamic::Var parsed = parser.parse(text);
        if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) {
            throw Poco::SyntaxException("the request is not a JSON object");
        }
        Poco::JSON::Object::Ptr request = parsed.extract<Poco::JSON::Object::Ptr>();
        if (request.isNull()) {
            throw Poco::SyntaxException("the request is not a JSON object");
        }
        const Poco::Dynamic::Var version = request->get(kRpcJsonRpc);
        const Poco::Dynamic::Var method = request->get(kRpcMethod);
        const Poco::Dynamic::Var id = request->get(kRpcId);
        const bool hasParams = request->has(kRpcParams);
        Poco::JSON::Object::Ptr params = hasParams ? request->getObject(kRpcParams) : Poco::JSON::Object::Ptr();
        const bool valid = version.isString() && version.extract<std::string>() == kRpcVersion && method.isString() &&
                           id.isString() && (!hasParams || !params.isNull());
        if (!valid) {
            return kCodeInvalidRequest;
        }
        std::string code = kCodeSuccess;
        fields[kRpcMethod] = method.extract<std::string>();
        fields[kRpcId] = id.extract<std::string>();
        if (hasParams) {
            // In name order (the object's own order), each value read where it is: a long text is copied once,
            // into the fields.
            for (const auto& member : *params) {
                const Poco::Dynamic::Var& value = member.second;
                if (value.isString()) {
                    fields[member.first] = value.extract<std::string>();
                } else if (!value.isEmpty()) {
                    code = kCodeInvalidRequest; // numbers, booleans, objects, arrays; the rest is still read
                }
            }
        }
        if (code != kCodeSuccess) {
            fields.clear();
        }
        return code;
    } catch (const Poco::Exception& e) {
        fields.clear();
        PrintLog(kLogError, u"[ThreadID: %d] [ServiceJsonRpcRequestSupervisor] [DeserializeRpcRequest] [fail] [%S]",
                 CurrentThreadId(), e.displayText());
        return kCodeParseError;
    }
}

std::string ServiceJsonRpcRequestSupervisor::GetServiceName(const RpcFields& fields) {
    auto method = fields.find(kRpcMethod);
    if (method == fields.end()) {
        return std::string();
    }
    return method->second.substr(0, method->second.find(kRpcMethodSeparator));
}

std::string ServiceJsonRpcRequestSupervisor::BuildRpcResponse(int type, const RpcFields& fields, bool nullId) {
    auto field = [&fields](const char* name) {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    };
    if (type == kResponseResult) {
        return BuildResultResponse(fields);
    }
    Poco::JSON::Object outer(Poco::JSON_PRESERVE_KEY_ORDER);
    outer.set(kRpcJsonRpc, std::string(kRpcVersion));
    if (type == kResponseError) {
        Poco::JSON::Object::Ptr error = new Poco::JSON::Object();
        int code = 0;
        Poco::NumberParser::tryParse(field(kRpcCode), code);
        error->set(kRpcCode, code);
        error->set(kRpcMessage, field(kRpcMessage));
        outer.set(kRpcError, error);
        if (nullId) {
            outer.set(kRpcId, Poco::Dynamic::Var());
        } else {
            outer.set(kRpcId, field(kRpcId));
        }
    } else {
        return std::string();
    }
    std::ostringstream out;
    outer.stringify(out, 0);
    return out.str();
}

std::string ServiceJsonRpcRequestSupervisor::BuildErrorResponse(const std::string& code) {
    RpcFields fields;
    fields[kRpcCode] = code;
    fields[kRpcMessage] = GetErrorMessage(code);
    return BuildRpcResponse(kResponseError, fields, true);
}

std::string ServiceJsonRpcRequestSupervisor::BuildErrorForAnswered(const std::string& code,
                                                                   const std::string& message) const {
    RpcFields fields;
    fields[kRpcCode] = code;
    fields[kRpcMessage] = message;
    fields[kRpcId] = answeredId_;
    return BuildRpcResponse(kResponseError, fields, answeredIdNull_);
}

std::string ServiceJsonRpcRequestSupervisor::BuildInternalError(const RpcFields& request) {
    RpcFields answer; // whatever the interpreter wrote is dropped
    answer[kRpcCode] = kCodeInternalError;
    answer[kRpcMessage] = GetErrorMessage(kCodeInternalError);
    auto id = request.find(kRpcId);
    answer[kRpcId] = id == request.end() ? std::string() : id->second;
    return BuildRpcResponse(kResponseError, answer, false);
}

void ServiceJsonRpcRequestSupervisor::ProcessRequest(std::string& response) {
    RpcFields request;
    answeredId_.clear();
    answeredIdNull_ = true;
    std::string code = DeserializeRpcRequest(buffer_->GetBuffer(), request);
    if (code != kCodeSuccess) {
        response = BuildErrorResponse(code);
        return;
    }
    answeredId_ = request[kRpcId]; // every response from here on carries it
    answeredIdNull_ = false;
    request[kFieldCallerLocal] = callerLocal_ ? kTrue : kFalse; // set by the transport, never by the client
    const std::string service = GetServiceName(request);
    PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceJsonRpcRequestSupervisor] [ProcessRequest] [SERVICENAME: %S]",
             CurrentThreadId(), service);
    std::unique_ptr<IServiceInterpreter> interpreter = IServiceInterpreter::Create(service, request, registry_);
    if (!interpreter) {
        request[kRpcCode] = kCodeMethodNotFound;
        request[kRpcMessage] = GetErrorMessage(kCodeMethodNotFound);
        response = BuildRpcResponse(kResponseError, request, false);
        return;
    }
    RpcFields answer;
    try {
        code = interpreter->Interpret(answer);
        answer[kRpcId] = request[kRpcId];
        if (code == kCodeSuccess) {
            answer.erase(kRpcErrorDetail); // a detail goes only with an error
            response = BuildRpcResponse(kResponseResult, answer, false);
        } else {
            answer[kRpcCode] = code;
            answer[kRpcMessage] = GetErrorMessage(code);
            const auto detail = answer.find(kRpcErrorDetail);
            if (detail != answer.end() && !detail->second.empty()) {
                answer[kRpcMessage] += ": " + detail->second;
            }
            response = BuildRpcResponse(kResponseError, answer, false);
        }
    } catch (const Poco::Exception&) {
        response = BuildInternalError(request);
    } catch (const std::exception&) {
        // Any other failure of an interpreter is the service's own fault as well: the client still gets the
        // answer to its request, and the transport goes on serving.
        response = BuildInternalError(request);
    }
}

} // namespace Tarn
