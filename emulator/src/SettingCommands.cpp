/*
 * Builds the command-table rows that write and read printer settings. Each row pairs a command
 * name with a closure holding a pointer to a member of SettingCommandsState, which it applies to
 * printer.settings when the command runs. A write handler checks its fields in full before it
 * assigns, so a refused command changes nothing. The handlers take no lock themselves and count on
 * the caller to hold it.
 */
#include "SettingCommands.h"

#include "PrinterModel.h"

#include <cstring>
#include <string>
#include <utility>

namespace kyvemu {

namespace {

CommandAnswer Reply(const std::string& text) {
    CommandAnswer answer;
    answer.reply = text;
    return answer;
}

// A setting kept as its decimal text, set within minimum to maximum and read back as set.
CommandHandler SetNumber(std::string SettingCommandsState::*value, long minimum, long maximum) {
    return [value, minimum, maximum](PrinterModel& printer, const CommandRequest& request) {
        // The empty test is needed because find_first_not_of finds nothing wrong in an empty
        // string, on which std::stol would throw. Nine digits at most fit a 32-bit long, so
        // std::stol cannot overflow either. Signs and spaces are refused: "-1" fails here, not at
        // the range test.
        if (request.fields.size() != 2 || request.fields[1].empty() || request.fields[1].size() > 9 ||
            request.fields[1].find_first_not_of("0123456789") != std::string::npos) {
            return Reply(kReplyBadParameters);
        }
        const long number = std::stol(request.fields[1]);
        if (number < minimum || number > maximum) {
            return Reply(kReplyBadParameters);
        }
        // Writing the number back as text drops leading zeros: "Psps;007" is stored, and read
        // back, as "7".
        printer.settings.*value = std::to_string(number);
        return Reply(kReplyOk);
    };
}

// The request is ignored, so extra fields after the command do not make the read fail.
CommandHandler ReadNumber(std::string SettingCommandsState::*value) {
    return [value](PrinterModel& printer, const CommandRequest&) { return Reply(printer.settings.*value); };
}

// A setting kept as one of the given letters.
CommandHandler SetLetter(char SettingCommandsState::*value, const char* letters) {
    // Only the pointer to letters is captured, so the text must outlive the handler; the string
    // literals passed in Commands() do.
    return [value, letters](PrinterModel& printer, const CommandRequest& request) {
        if (request.fields.size() != 2 || request.fields[1].size() != 1 ||
            std::strchr(letters, request.fields[1][0]) == nullptr) {
            return Reply(kReplyBadParameters);
        }
        printer.settings.*value = request.fields[1][0];
        return Reply(kReplyOk);
    };
}

CommandHandler ReadLetter(char SettingCommandsState::*value) {
    return [value](PrinterModel& printer, const CommandRequest&) {
        return Reply(std::string(1, printer.settings.*value));
    };
}

// A setting under a sub-command ("Prm;s;1", "Rrm;s"): the write takes one of the letters after the sub-command,
// the read answers the letter as set; another sub-command or field count is refused.
CommandHandler SetSubLetter(char SettingCommandsState::*value, const char* sub, const char* letters) {
    return [value, sub, letters](PrinterModel& printer, const CommandRequest& request) {
        // The field count is tested first, since the later tests index fields 1 and 2. "Prm;s;1"
        // has three fields, the command name included.
        if (request.fields.size() != 3 || request.fields[1] != sub || request.fields[2].size() != 1 ||
            std::strchr(letters, request.fields[2][0]) == nullptr) {
            return Reply(kReplyBadParameters);
        }
        printer.settings.*value = request.fields[2][0];
        return Reply(kReplyOk);
    };
}

CommandHandler ReadSubLetter(char SettingCommandsState::*value, const char* sub) {
    return [value, sub](PrinterModel& printer, const CommandRequest& request) {
        if (request.fields.size() != 2 || request.fields[1] != sub) {
            return Reply(kReplyBadParameters);
        }
        return Reply(std::string(1, printer.settings.*value));
    };
}

} // namespace

// The write row and the read row of a setting must name the same member, or the read would answer
// another setting's value.
std::vector<CommandSpec> SettingCommands::Commands() {
    return {
        {"Pmcc", SetLetter(&SettingCommandsState::magneticCoercivity, "hl")},
        {"Rmcc", ReadLetter(&SettingCommandsState::magneticCoercivity)},
        {"Psps", SetNumber(&SettingCommandsState::shortPanelShift, 0, 20)},
        {"Rsps", ReadNumber(&SettingCommandsState::shortPanelShift)},
        {"Pmsp", SetNumber(&SettingCommandsState::monochromeSpeed, 1, 10)},
        {"Rmsp", ReadNumber(&SettingCommandsState::monochromeSpeed)},
        {"Prm", SetSubLetter(&SettingCommandsState::magneticEncoder, "s", "01")},
        {"Rrm", ReadSubLetter(&SettingCommandsState::magneticEncoder, "s")},
        {"Pkine", SetSubLetter(&SettingCommandsState::kineticMode, "M", "ED")},
        {"Rkine", ReadSubLetter(&SettingCommandsState::kineticMode, "M")},
    };
}

void SettingCommands::AddTo(std::vector<CommandSpec>& rows) {
    for (auto& row : Commands()) {
        // Commands() returns a temporary that lives until the loop ends, so its rows can be moved
        // from.
        rows.push_back(std::move(row));
    }
}

} // namespace kyvemu
