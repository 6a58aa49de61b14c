#include "CommandTable.h"

#include "CleaningCommands.h"
#include "DeviceComCommands.h"
#include "EncodingCommands.h"
#include "DeviceCommands.h"
#include "FirmwareCommands.h"
#include "LaminatorCommands.h"
#include "MaintenanceCommands.h"
#include "SettingCommands.h"
#include "StatusFlags.h"

#include <cstdint>

namespace kyvemu {

const char kReplyOk[] = "OK";
const char kReplyUnknownCommand[] = "ERROR CDE";
const char kReplyBadParameters[] = "ERROR PARAMETRES";

namespace {

CommandAnswer Reply(const std::string& text, const std::string& note = std::string()) {
    CommandAnswer answer;
    answer.reply = text;
    answer.note = note;
    return answer;
}

// A decimal number of at most maxDigits digits, nothing else.
bool ParseDecimal(const std::string& text, size_t maxDigits, uint64_t* value) {
    if (text.empty() || text.size() > maxDigits) {
        return false;
    }
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

// "Psid;n" (centre service), "Psid;n;0;D" (device manager library), "Psid;n;45" (device access library):
// the printer holds session n from now on, 0 frees it. A printer takes the number it is given, also over
// another session: freeing a printer held by a program that went away relies on it.
CommandAnswer SetSession(PrinterModel& printer, const CommandRequest& request) {
    uint64_t session = 0;
    if (request.fields.size() < 2 || !ParseDecimal(request.fields[1], 5, &session) || session > 0xFFFF) {
        return Reply(kReplyBadParameters);
    }
    printer.status.SetSession(static_cast<uint16_t>(session));
    return Reply(kReplyOk);
}

// "Rsid": the session the printer holds, in decimal ("0" when free).
CommandAnswer ReadSession(PrinterModel& printer, const CommandRequest&) {
    return Reply(std::to_string(printer.status.Session()));
}

// "Rpst": the status words as hexadecimal text, for links that get no status frame.
CommandAnswer ReadStatusText(PrinterModel& printer, const CommandRequest&) {
    return Reply(printer.status.HexText());
}

// "Echo;text": answers the text ("Echo;Ready" -> "Ready").
CommandAnswer Echo(PrinterModel&, const CommandRequest& request) {
    size_t at = request.text.find(';');
    if (at == std::string::npos) {
        return Reply(kReplyBadParameters);
    }
    return Reply(request.text.substr(at + 1));
}

// "Rem;1": the error-management value, in decimal.
CommandAnswer ReadErrorManagement(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() != 2 || request.fields[1] != "1") {
        return Reply(kReplyBadParameters);
    }
    return Reply(std::to_string(printer.errorManagement));
}

// "Pem;n" or "Pem;n;V": sets the error-management value, "Pem;n;V" until the printer restarts.
CommandAnswer SetErrorManagement(PrinterModel& printer, const CommandRequest& request) {
    uint64_t value = 0;
    bool shape = request.fields.size() == 2 || (request.fields.size() == 3 && request.fields[2] == "V");
    if (!shape || !ParseDecimal(request.fields[1], 5, &value) || value > 0xFFFF) {
        return Reply(kReplyBadParameters);
    }
    printer.errorManagement = static_cast<uint32_t>(value);
    if (request.fields.size() == 2) {
        printer.errorManagementKept = printer.errorManagement;
    }
    return Reply(kReplyOk);
}

// "Psync;n[;m]": synchronisation marker of a job stream; the printer answers nothing.
CommandAnswer Synchronise(PrinterModel&, const CommandRequest&) {
    CommandAnswer answer;
    answer.silent = true;
    answer.note = "silent";
    return answer;
}

uint8_t XorOf(const std::string& bytes, uint8_t start) {
    for (unsigned char c : bytes) {
        start ^= c;
    }
    return start;
}

// "Df;n;" data ";" checksum: a firmware image. The checksum byte is the XOR of the header and the data
// (device access library) or of the data alone (the other senders); both forms are taken.
CommandAnswer DownloadFirmware(PrinterModel& printer, const WireEvent& block) {
    // A fixed reply for "Df" (profile, control channel) answers every download in place of the checks.
    auto fixed = printer.replies.find("Df");
    if (fixed != printer.replies.end()) {
        return Reply(fixed->second, "fixed reply");
    }
    if (!block.complete) {
        return Reply(kReplyBadParameters, "incomplete");
    }
    if (block.trailer.size() != 2 || block.trailer[0] != ';') {
        return Reply(kReplyBadParameters, "bad trailer");
    }
    uint8_t checksum = static_cast<uint8_t>(block.trailer[1]);
    std::string rule;
    if (checksum == XorOf(block.payload, XorOf(block.text, 0))) {
        rule = "checksum header+data";
    } else if (checksum == XorOf(block.payload, 0)) {
        rule = "checksum data";
    } else {
        return Reply(kReplyBadParameters, "checksum bad");
    }
    ++printer.firmwareDownloads;
    DeviceCommands::DownloadAccepted(printer, block.payload);
    FirmwareCommands::DownloadAccepted(printer);
    return Reply(kReplyOk, rule);
}

// "Dfs;n;t;" data: a firmware image for target t, without checksum.
CommandAnswer DownloadTargetFirmware(PrinterModel& printer, const WireEvent& block) {
    if (!block.complete) {
        return Reply(kReplyBadParameters, "incomplete");
    }
    ++printer.firmwareDownloads;
    return Reply(kReplyOk, "target " + block.text.substr(block.text.size() - 2, 1));
}

// Header "<name>;<length>;" followed by extraFields more fields of one character each, each ending in ';'.
std::function<bool(const std::string&, size_t*, bool*)> LengthHeader(const std::string& name, int extraFields) {
    return [name, extraFields](const std::string& text, size_t* length, bool* acceptable) {
        std::string prefix = name + ";";
        if (text.compare(0, prefix.size(), prefix) != 0) {
            return false;
        }
        size_t end = text.find(';', prefix.size());
        if (end == std::string::npos) {
            return false;
        }
        std::string digits = text.substr(prefix.size(), end - prefix.size());
        size_t rest = text.size() - (end + 1);
        if (rest != static_cast<size_t>(2 * extraFields)) {
            return false;
        }
        for (int i = 0; i < extraFields; ++i) {
            if (text[end + 2 + 2 * i] != ';') {
                return false;
            }
        }
        uint64_t value = 0;
        *acceptable = ParseDecimal(digits, 10, &value) && value <= CommandTable::kMaxDataLength;
        *length = *acceptable ? static_cast<size_t>(value) : 0;
        return true;
    };
}

} // namespace

CommandHandler CommandTable::FlagSwitch(const char* flagName) {
    return [flagName](PrinterModel& printer, const CommandRequest& request) {
        const StatusFlag* flag = StatusFlags::Find(flagName);
        if (flag == nullptr || request.fields.size() < 2 || (request.fields[1] != "0" && request.fields[1] != "1")) {
            return Reply(kReplyBadParameters);
        }
        printer.status.SetBits(flag->word, 1u << flag->bit, request.fields[1] == "1");
        return Reply(kReplyOk);
    };
}

const std::vector<CommandSpec>& CommandTable::Commands() {
    static const std::vector<CommandSpec> kCommands = [] {
        std::vector<CommandSpec> rows = BaseCommands();
        for (auto& row : DeviceCommands::Commands()) {
            rows.push_back(std::move(row));
        }
        SettingCommands::AddTo(rows);
        LaminatorCommands::AddTo(rows);
        DeviceComCommands::AddTo(rows);
        MaintenanceCommands::AddTo(rows);
        EncodingCommands::AddTo(rows);
        return rows;
    }();
    return kCommands;
}

std::vector<CommandSpec> CommandTable::BaseCommands() {
    static const std::vector<CommandSpec> kCommands = {
        {"Psid", SetSession},
        {"Rsid", ReadSession},
        {"Pcla", FlagSwitch("claimed")}, // claim ("Pcla;1") and release ("Pcla;0"): raw byte 4 bit 0x80
        {"Rpst", ReadStatusText},
        {"Echo", Echo},
        {"Psync", Synchronise},
        {"Rem", ReadErrorManagement},
        {"Pem", SetErrorManagement},
        // The cleaning sequence, its error acknowledgement and its counters (CleaningCommands.h).
        {"Scp", StartCleaning},
        {"Scs", AcknowledgeCleaningError},
        {"Rco", ReadCleaningCounter},
        // The supervising PC's identity ("Ppcid;PC1;6", cleared with "Ppcid;0") and the supervision mode
        // ("Psmgr;2" while a centre service supervises the printer, "Psmgr;0" when it lets go).
        {"Ppcid",
         [](PrinterModel&, const CommandRequest& request) {
             const bool valid =
                 (request.fields.size() == 2 && request.fields[1] == "0") ||
                 (request.fields.size() == 3 && !request.fields[1].empty() && !request.fields[2].empty());
             return Reply(valid ? kReplyOk : kReplyBadParameters);
         }},
        {"Psmgr",
         [](PrinterModel&, const CommandRequest& request) {
             const bool valid = request.fields.size() == 2 && request.fields[1].size() == 1 &&
                                request.fields[1][0] >= '0' && request.fields[1][0] <= '9';
             return Reply(valid ? kReplyOk : kReplyBadParameters);
         }},
        // Printer-side recovery of a job: "Sls" resumes after an error, "Rok" keeps the printer awake (both
        // only answer; "Scs", cancel, is a fixed reply of the default profile).
        {"Sls", [](PrinterModel&, const CommandRequest&) { return Reply(kReplyOk); }},
        {"Rok", [](PrinterModel&, const CommandRequest&) { return Reply(kReplyOk); }},
        // The mechanical error code: "Rec" reads it, "Pec;0" resets it.
        {"Rec", [](PrinterModel& printer, const CommandRequest&) { return Reply(printer.mechanicalErrorCode); }},
        {"Pec",
         [](PrinterModel& printer, const CommandRequest& request) {
             if (request.fields.size() != 2 || request.fields[1] != "0") {
                 return Reply(kReplyBadParameters);
             }
             printer.mechanicalErrorCode = "0";
             return Reply(kReplyOk);
         }},
        // Ribbon type set by the host in automatic ribbon mode: "Pr;<type>;t" with a decimal type.
        {"Pr",
         [](PrinterModel&, const CommandRequest& request) {
             const bool valid = request.fields.size() == 3 && request.fields[2] == "t" && !request.fields[1].empty() &&
                                request.fields[1].find_first_not_of("0123456789") == std::string::npos;
             return Reply(valid ? kReplyOk : kReplyBadParameters);
         }},
    };
    return kCommands;
}

const std::vector<DataCommandSpec>& CommandTable::DataCommands() {
    static const std::vector<DataCommandSpec> kDataCommands = {
        {"Df", LengthHeader("Df", 0), 2, DownloadFirmware},
        {"Dfs", LengthHeader("Dfs", 1), 0, DownloadTargetFirmware},
    };
    return kDataCommands;
}

CommandRequest CommandTable::Split(const std::string& text) {
    CommandRequest request;
    request.text = text;
    size_t start = 0;
    while (true) {
        size_t end = text.find(';', start);
        request.fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return request;
}

CommandAnswer CommandTable::Answer(PrinterModel& printer, const std::string& text) {
    if (printer.silentCommands.count(text) != 0) {
        CommandAnswer answer;
        answer.silent = true;
        answer.note = "silenced";
        return answer;
    }
    CommandRequest request = Split(text);
    const std::string& name = request.fields[0];
    CommandAnswer fromState;
    if (MaintenanceCommands::AnswerFromState(printer, request, &fromState)) {
        return fromState;
    }
    auto fixed = printer.replies.find(text);
    if (fixed == printer.replies.end()) {
        fixed = printer.replies.find(name);
    }
    if (fixed != printer.replies.end()) {
        return Reply(fixed->second, "fixed reply");
    }
    for (const auto& spec : Commands()) {
        if (name == spec.name) {
            return spec.handler(printer, request);
        }
    }
    for (const auto& spec : DataCommands()) {
        if (name == spec.name) {
            // A data command without (an acceptable) data header.
            return Reply(kReplyBadParameters, "bad data header");
        }
    }
    return Reply(kReplyUnknownCommand, "unknown command");
}

CommandAnswer CommandTable::AnswerData(PrinterModel& printer, const WireEvent& block) {
    CommandRequest request = Split(block.text);
    for (const auto& spec : DataCommands()) {
        if (request.fields[0] == spec.name) {
            return spec.handler(printer, block);
        }
    }
    return Reply(kReplyUnknownCommand, "unknown command");
}

void CommandTable::ApplyInJob(PrinterModel& printer, const std::string& text) {
    CommandRequest request = Split(text);
    for (const auto& spec : Commands()) {
        if (request.fields[0] == spec.name) {
            spec.handler(printer, request);
            return;
        }
    }
}

WireParser::HeaderMatch CommandTable::MatchDataHeader(const std::string& text, size_t* length, size_t* trailer) {
    for (const auto& spec : DataCommands()) {
        bool acceptable = false;
        if (spec.parseHeader(text, length, &acceptable)) {
            if (!acceptable) {
                return WireParser::HeaderMatch::kRejected;
            }
            *trailer = spec.trailerLength;
            return WireParser::HeaderMatch::kData;
        }
    }
    return WireParser::HeaderMatch::kNone;
}

} // namespace kyvemu
