/*
 * Checks a settings request and passes it to the settings manager. Interpret finds the method in a
 * table, verifies the fields that method needs, and only then fetches the manager from the
 * registry and calls it. A refused parameter is answered with an error code and a detail text,
 * while a missing manager or an undecodable profile leaves as an exception. XML profiles travel in
 * Base64 inside the request and response, so they are decoded before an import and encoded after
 * an export.
 */
#include "ServiceSettingInterpreter.h"

#include "DeviceLookup.h"
#include "IServiceSettingManager.h"
#include "ITransversalContextProvider.h"
#include "../../Include/PrintLog.h"
#include "TarnKeys.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>

#include <algorithm>
#include <sstream>

namespace Tarn {

namespace {

constexpr const char* kMethodBegin = "SETTING.Begin";
constexpr const char* kMethodEnd = "SETTING.End";
constexpr const char* kMethodSet = "SETTING.Set";
constexpr const char* kMethodGet = "SETTING.Get";
constexpr const char* kMethodImport = "SETTING.Import";
constexpr const char* kMethodExport = "SETTING.Export";
constexpr const char* kFieldDevice = "device";
constexpr const char* kFieldSession = "session";
constexpr const char* kFieldData = "data";
constexpr const char* kFieldFormat = "format";
constexpr const char* kFormatXml = "xml";
constexpr const char* kFormatDefault = "default";
constexpr const char* kFormatPrinter = "printer";
constexpr const char* kFormatText = "text";
constexpr const char* kBase64Prefix = "base64";
constexpr const char* kBase64ResultPrefix = "base64:";
// "base64" and the separator character before the Base64 text.
constexpr size_t kBase64PrefixLength = 7;
// Counts the prefix alone. Data of just "base64", or of that and a separator, therefore passes the
// check and decodes to an empty profile.
constexpr size_t kBase64MinimumLength = 6;
constexpr int kBase64LineLength = 72;

enum class Method { Begin, End, Set, Get, Import, Export };

// Ties the method name of a request to the word the log shows and the value that Interpret
// switches on.
struct MethodEntry {
    const char* name;
    const char16_t* word;
    Method method;
};

constexpr MethodEntry kMethods[] = {
    {kMethodBegin, u"Begin", Method::Begin},    {kMethodEnd, u"End", Method::End},
    {kMethodSet, u"Set", Method::Set},          {kMethodGet, u"Get", Method::Get},
    {kMethodImport, u"Import", Method::Import}, {kMethodExport, u"Export", Method::Export},
};

// The formats of an import and of an export, and the kinds the manager takes for them.
struct FormatEntry {
    const char* name;
    int kind;
};

// Must have as many entries as kExportFormats, because Interpret picks one of the two by a
// conditional and FormatKind takes the array size from its type.
constexpr FormatEntry kImportFormats[] = {{kFormatXml, IServiceSettingManager::kKindXml},
                                          {kFormatPrinter, IServiceSettingManager::kKindPrinter},
                                          {kFormatDefault, IServiceSettingManager::kKindDefault}};
constexpr FormatEntry kExportFormats[] = {{kFormatXml, IServiceSettingManager::kKindXml},
                                          {kFormatPrinter, IServiceSettingManager::kKindPrinter},
                                          {kFormatText, IServiceSettingManager::kKindText}};

// What "format" takes, for the detail of its refusal.
std::string FormatChoice(bool import) {
    std::string text = "it takes ";
    const FormatEntry* begin = import ? std::begin(kImportFormats) : std::begin(kExportFormats);
    const FormatEntry* end = import ? std::end(kImportFormats) : std::end(kExportFormats);
    for (const FormatEntry* entry = begin; entry != end; ++entry) {
        // For an import the text becomes: it takes "xml", "printer" or "default". The last entry
        // is preceded by "or", the middle ones by a comma.
        text += std::string(entry == begin ? "" : entry + 1 == end ? " or " : ", ") + "\"" + entry->name + "\"";
    }
    return text;
}

// The kind of a format of the table (compared exactly); false for a format the table does not hold.
template <size_t N> bool FormatKind(const FormatEntry (&formats)[N], const std::string& format, int* kind) {
    for (const FormatEntry& entry : formats) {
        if (format == entry.name) {
            *kind = entry.kind;
            return true;
        }
    }
    // The caller's kind keeps its earlier value here.
    return false;
}

// Returns a pointer into the map, so it stays valid only while the entry does. Null means the
// field is absent; a field that is present but empty gives a pointer to an empty string.
const std::string* Field(const RpcFields& fields, const char* name) {
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

} // namespace

ServiceSettingInterpreter::ServiceSettingInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

// Every 54 bytes of the profile fill one line of 72 Base64 characters. The prefix is written to
// the stream ahead of the encoder and so stands outside the encoding and the line count.
std::string ServiceSettingInterpreter::EncodeProfile(const std::string& profile) {
    std::ostringstream out;
    out << kBase64ResultPrefix;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(kBase64LineLength); // followed by CR LF, also after the last full line
    encoder << profile;
    // Writes the last incomplete group with its padding; without it, up to two bytes at the end of
    // the profile could be missing from the text.
    encoder.close();
    return out.str();
}

std::string ServiceSettingInterpreter::DecodeProfile(const std::string& data) {
    // Seven characters are dropped without a look at the separator, so "base64:QUJD" and
    // "base64,QUJD" both leave "QUJD", which decodes to "ABC".
    std::string text = data.size() > kBase64PrefixLength ? data.substr(kBase64PrefixLength) : std::string();
    // Line ends are skipped; every other character outside the alphabet is refused, also the spaces and tabs
    // that the decoder itself would pass over.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    if (text.find_first_of(" \t") != std::string::npos) {
        throw Poco::DataFormatException("Base64 profile holds a space or a tab");
    }
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);      // any character outside the alphabet throws
    decoder.exceptions(std::ios::badbit); // the stream passes the decoder's own exception on
    std::string profile;
    char buffer[4096];
    // The last block is usually shorter than the buffer, which makes read fail although it
    // delivered bytes; the gcount test keeps that block.
    while (decoder.read(buffer, sizeof(buffer)) || decoder.gcount() > 0) {
        profile.append(buffer, static_cast<size_t>(decoder.gcount()));
    }
    // The terminator counts in the size of the string: "ABC" is returned with size 4.
    profile.push_back('\0');
    return profile;
}

// Returns the code of the answer and puts the result or the error detail into response. The order
// of the checks decides which error a request with several mistakes gets: method, then target,
// then data or format, then the content of these.
std::string ServiceSettingInterpreter::Interpret(RpcFields& response) {
    std::string code = kCodeMethodNotFound;
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSettingInterpreter] [Setting service request]",
             CurrentThreadId());
    const std::string* method = Field(request_, kRpcMethod);
    if (method == nullptr) {
        return code;
    }
    const MethodEntry* entry = nullptr;
    for (const MethodEntry& candidate : kMethods) {
        if (*method == candidate.name) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        return code;
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSettingInterpreter] [Setting service request] [%s]",
             CurrentThreadId(), entry->word);
    // From here to the manager call, each early return means that the method is known but a
    // parameter is missing or wrong.
    code = kCodeInvalidParams;

    const bool begin = entry->method == Method::Begin;
    // Begin names a printer, since no session exists yet; the other methods name the session that
    // Begin returned.
    const std::string* target = Field(request_, begin ? kFieldDevice : kFieldSession);
    const std::string* data = Field(request_, kFieldData);
    const std::string* format = Field(request_, kFieldFormat);
    if (target == nullptr) {
        response[kRpcErrorDetail] = MissingParameter(begin ? kFieldDevice : kFieldSession);
        return code;
    }
    if ((entry->method == Method::Set || entry->method == Method::Get) && data == nullptr) {
        response[kRpcErrorDetail] = MissingParameter(kFieldData);
        return code;
    }
    if ((entry->method == Method::Import || entry->method == Method::Export) && format == nullptr) {
        response[kRpcErrorDetail] = MissingParameter(kFieldFormat);
        return code;
    }
    // A printer the machine does not have gets no settings session: the manager's "-32603" then also says
    // which printer was asked for and which ones there are.
    std::string unknown;
    if (begin && !DeviceKnown(*target, &unknown)) {
        // Only the detail is set. The request still goes on to the manager, whose code is the one
        // returned.
        response[kRpcErrorDetail] = unknown;
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSettingInterpreter] [Setting service request] [%s] [%S]",
             CurrentThreadId(), entry->word, *target);

    int kind = 0;
    std::string profile;
    if (entry->method == Method::Import || entry->method == Method::Export) {
        const bool import = entry->method == Method::Import;
        // Sets and formats differ by direction: "text" is refused for an import and "default" for
        // an export.
        if (!FormatKind(import ? kImportFormats : kExportFormats, *format, &kind)) {
            response[kRpcErrorDetail] = InvalidParameter(kFieldFormat, *format, FormatChoice(import));
            return code;
        }
        // The prefix is compared exactly: "BASE64:..." is refused.
        if (import && kind == IServiceSettingManager::kKindXml &&
            (data == nullptr || data->size() < kBase64MinimumLength || data->compare(0, 6, kBase64Prefix) != 0)) {
            // At most the first 16 bytes of the data are quoted back, so a large profile does not
            // end up in the error detail.
            response[kRpcErrorDetail] =
                data == nullptr ? MissingParameter(kFieldData)
                                : InvalidParameter(kFieldData, data->substr(0, 16),
                                                   "a profile is \"base64\", one separator and the profile in base64");
            return code;
        }
        PrintLog(kLogInformation,
                 u"[ThreadID: %d] [ServiceSettingInterpreter] [Setting service request] [%s] [%S] [%S]",
                 CurrentThreadId(), entry->word, *format, *target);
        if (import && kind == IServiceSettingManager::kKindXml) {
            // Decoding comes before the manager is fetched, so a malformed profile throws out of
            // Interpret while the session is still untouched.
            profile = DecodeProfile(*data);
        }
    }

    // The cast is unchecked: whatever is registered under kContextSetting has to be an
    // IServiceSettingManager.
    auto* manager =
        registry_ != nullptr ? static_cast<IServiceSettingManager*>(registry_->GetContext(kContextSetting)) : nullptr;
    if (manager == nullptr) {
        throw Poco::ApplicationException(kInternalErrorText);
    }
    std::string out;
    switch (entry->method) {
    case Method::Begin:
        code = manager->BeginSession(*target, out);
        break;
    case Method::End:
        code = manager->EndSession(*target, out);
        break;
    case Method::Set:
        code = manager->Set(*target, *data, out);
        break;
    case Method::Get:
        code = manager->Get(*target, *data, out);
        break;
    case Method::Import:
        // Only an XML import carries a profile; the other kinds pass null. The pointer refers to
        // the local string, which outlives the call.
        code =
            manager->Import(*target, kind, kind == IServiceSettingManager::kKindXml ? profile.c_str() : nullptr, out);
        break;
    case Method::Export:
        code = manager->Export(*target, kind, out);
        break;
    }
    // On any other code the output text is dropped. Only an XML export is encoded; the text format
    // and the printer's "OK" are returned as they come.
    if (code == kCodeSuccess) {
        response[kRpcResult] =
            entry->method == Method::Export && kind == IServiceSettingManager::kKindXml ? EncodeProfile(out) : out;
    }
    return code;
}

} // namespace Tarn
