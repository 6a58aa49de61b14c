/*
 * Answers the commands sent to up to two laminators, and the printer's own laminator, standby and
 * sleep settings, from the state in printer.laminators. AddTo appends the rows to the command
 * table. PassThrough unwraps a "Clamt" text and StandAlone takes a bare one; both end in
 * LaminatorAnswer, which splits the inner command and works on one LaminatorUnit. The other rows
 * work on the printer-wide fields without touching a unit. Values are checked before they are
 * stored, so a refused command leaves the settings as they were.
 */
#include "LaminatorCommands.h"

#include "StatusFlags.h"

#include <set>

namespace kyvemu {

namespace {

const char kNotFitted[] = "OPT NOT AVAILABLE.";
// What the laminator's settings take: the lamination modes, the alternate and notification modes, and the
// range of the five coefficients.
const std::set<std::string> kLaminationModes = {"E", "R", "RF", "V", "VF", "RV", "VR"};
const std::set<std::string> kAlternateModes = {"D", "I"};
const std::set<std::string> kNotificationModes = {"A", "S"};
constexpr unsigned long kCoefficientMaximum = 20;

CommandAnswer Reply(const std::string& text) {
    CommandAnswer answer;
    answer.reply = text;
    return answer;
}

// One to six decimal digits, without sign or space. The length limit keeps the value at 999999 or
// less, so std::stoul cannot throw on a text that passed.
bool IsNumber(const std::string& text) {
    return !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A coefficient in its range, kept in plain decimal ("07" is 7).
bool Coefficient(const std::string& text, std::string* value) {
    // IsNumber must come first, since std::stoul throws on a text without digits. "020" passes as
    // 20; "21" is refused and leaves *value alone.
    if (!IsNumber(text) || std::stoul(text) > kCoefficientMaximum) {
        return false;
    }
    *value = std::to_string(std::stoul(text));
    return true;
}

// Read from the live status at each call, so a change of the flag counts from the next command on.
// A name StatusFlags does not know counts as not fitted.
bool Fitted(const PrinterModel& printer, int unit) {
    const StatusFlag* flag = StatusFlags::Find(unit == 0 ? "laminator" : "laminator2");
    return flag != nullptr && printer.status.TestBits(flag->word, 1u << flag->bit);
}

std::string Lookup(const std::map<std::string, std::string>& values, const std::string& name) {
    auto found = values.find(name);
    return found != values.end() ? found->second : kReplyBadParameters;
}

// "Clamt;n;t;cmd": cmd is everything after the third ';' (it may hold ';' itself).
CommandAnswer PassThrough(PrinterModel& printer, const CommandRequest& request) {
    // Four fields mean that the three ';' the loop below steps over are there.
    if (request.fields.size() < 4 || (request.fields[1] != "1" && request.fields[1] != "2") ||
        !IsNumber(request.fields[2])) {
        return Reply(kReplyBadParameters);
    }
    const int unit = request.fields[1] == "1" ? 0 : 1;
    if (!Fitted(printer, unit)) {
        return Reply(kNotFitted);
    }
    size_t at = 0;
    // Each round moves at just past the next ';'. In "Clamt;1;500;Pslam;V;1" it becomes 6, 8 and
    // then 12, so the laminator gets "Pslam;V;1" whole, where fields[3] alone would be "Pslam".
    for (int separators = 0; separators < 3; ++separators) {
        at = request.text.find(';', at) + 1;
    }
    CommandAnswer answer = Reply(LaminatorCommands::LaminatorAnswer(printer, unit, request.text.substr(at)));
    answer.note = "laminator " + request.fields[1];
    return answer;
}

// A bare laminator command: the stand-alone laminator.
CommandAnswer StandAlone(PrinterModel& printer, const CommandRequest& request) {
    return Reply(LaminatorCommands::LaminatorAnswer(printer, 0, request.text));
}

} // namespace

// unit indexes the array directly, so it must be 0 or 1. A read is matched by its name and its
// fields together, and one with the wrong fields falls through to the list near the end. A write
// is matched by its name alone and refuses wrong fields itself.
std::string LaminatorCommands::LaminatorAnswer(PrinterModel& printer, int unit, const std::string& command) {
    LaminatorUnit& laminator = printer.laminators.units[unit];
    const CommandRequest request = CommandTable::Split(command);
    const std::vector<std::string>& f = request.fields;
    const std::string& name = f[0];
    if (name == "Rr" && f.size() == 1) {
        return laminator.ribbonCheck;
    }
    if (name == "Rslam" && f.size() == 2 && f[1] == "1") {
        return laminator.laminationMode;
    }
    if (name == "Pslam") {
        if (f.size() != 3 || kLaminationModes.count(f[1]) == 0 || f[2] != "1") {
            return kReplyBadParameters;
        }
        laminator.laminationMode = f[1];
        return kReplyOk;
    }
    if (name == "Ralt" && f.size() == 1) {
        return laminator.alternateMode;
    }
    if (name == "Palt") {
        if (f.size() != 2 || kAlternateModes.count(f[1]) == 0) {
            return kReplyBadParameters;
        }
        laminator.alternateMode = f[1];
        return kReplyOk;
    }
    if (name == "Rrt" && f.size() == 2) {
        return Lookup(laminator.ribbon, f[1]);
    }
    if (name == "Rs" && f.size() == 2 && (f[1] == "T1" || f[1] == "T2")) {
        return f[1] == "T1" ? laminator.length1 : laminator.length2;
    }
    if (name == "Rtr" && f.size() == 2 && f[1] == "T") {
        return laminator.rollerTemperature;
    }
    if (name == "Repss" && f.size() == 2) {
        return Lookup(laminator.values, f[1]);
    }
    if (name == "Pepss") {
        std::string value;
        // The name must already be in the map, because the assignment below would otherwise add
        // it. "Pepss;ss1;07" stores "7"; "Pepss;ss1;21" changes nothing.
        if (f.size() != 3 || laminator.values.count(f[1]) == 0 || !Coefficient(f[2], &value)) {
            return kReplyBadParameters;
        }
        laminator.values[f[1]] = value;
        return kReplyOk;
    }
    // Reads with wrong fields end here: "Rs;T3" is a parameter error, while a name no branch knows
    // is an unknown command. A new read needs its name in this list too.
    if (name == "Rr" || name == "Rslam" || name == "Ralt" || name == "Rs" || name == "Rtr" || name == "Rrt" ||
        name == "Repss") {
        return kReplyBadParameters;
    }
    return kReplyUnknownCommand;
}

void LaminatorCommands::AddTo(std::vector<CommandSpec>& rows) {
    rows.push_back({"Clamt", PassThrough});
    rows.push_back({"Psa", [](PrinterModel& printer, const CommandRequest& request) {
                        if (request.fields.size() != 2 || request.fields[1] != "1") {
                            return Reply(kReplyBadParameters);
                        }
                        printer.laminators.standAloneStarted = true;
                        return Reply(kReplyOk);
                    }});
    // A new laminator command that should also work bare needs its name here as well as its branch
    // in LaminatorAnswer.
    for (const char* name : {"Rr", "Rslam", "Pslam", "Ralt", "Palt", "Rs", "Rtr", "Repss", "Pepss"}) {
        rows.push_back({name, StandAlone});
    }
    rows.push_back({"Rlpm", [](PrinterModel& printer, const CommandRequest& request) {
                        return Reply(request.fields.size() == 1 ? printer.laminators.notificationMode
                                                                : std::string(kReplyBadParameters));
                    }});
    rows.push_back({"Plpm", [](PrinterModel& printer, const CommandRequest& request) {
                        if (request.fields.size() != 2 || kNotificationModes.count(request.fields[1]) == 0) {
                            return Reply(kReplyBadParameters);
                        }
                        printer.laminators.notificationMode = request.fields[1];
                        return Reply(kReplyOk);
                    }});
    rows.push_back({"Pst", [](PrinterModel& printer, const CommandRequest& request) {
                        if (request.fields.size() != 2 || !IsNumber(request.fields[1])) {
                            return Reply(kReplyBadParameters);
                        }
                        // Going through a number drops leading zeros: after "Pst;0300", "Rst"
                        // answers "300".
                        printer.laminators.standbyDelay = std::to_string(std::stoul(request.fields[1]));
                        return Reply(kReplyOk);
                    }});
    rows.push_back({"Rst", [](PrinterModel& printer, const CommandRequest& request) {
                        return Reply(request.fields.size() == 1 ? printer.laminators.standbyDelay
                                                                : std::string(kReplyBadParameters));
                    }});
    rows.push_back({"Psdc", [](PrinterModel& printer, const CommandRequest& request) {
                        const auto& f = request.fields;
                        // Switching sleep mode off keeps sleepDelay, so "Rsdc;2" still answers the
                        // last delay set.
                        if (f.size() == 2 && f[1] == "d") {
                            printer.laminators.sleepMode = false;
                            return Reply(kReplyOk);
                        }
                        // The delay is required with "e", so the mode and its delay are set
                        // together or not at all.
                        if (f.size() == 3 && f[1] == "e" && IsNumber(f[2])) {
                            printer.laminators.sleepMode = true;
                            printer.laminators.sleepDelay = std::to_string(std::stoul(f[2]));
                            return Reply(kReplyOk);
                        }
                        return Reply(kReplyBadParameters);
                    }});
    rows.push_back({"Rsdc", [](PrinterModel& printer, const CommandRequest& request) {
                        const auto& f = request.fields;
                        if (f.size() == 2 && f[1] == "1") {
                            return Reply(printer.laminators.sleepMode ? "E" : "D");
                        }
                        if (f.size() == 2 && f[1] == "2") {
                            return Reply(printer.laminators.sleepDelay);
                        }
                        return Reply(kReplyBadParameters);
                    }});
}

} // namespace kyvemu
