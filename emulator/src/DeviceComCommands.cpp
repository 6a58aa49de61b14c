#include "DeviceComCommands.h"

namespace kyvemu {

namespace {

CommandAnswer Reply(const char* text, const char* note = "") {
    CommandAnswer answer;
    answer.reply = text;
    answer.note = note;
    return answer;
}

} // namespace

void DeviceComCommands::AddTo(std::vector<CommandSpec>& rows) {
    rows.insert(rows.end(),
                {
                    {"Ste", [](PrinterModel&, const CommandRequest&) { return Reply(kReplyOk, "sequence closed"); }},
                    {"Pkn",
                     [](PrinterModel&, const CommandRequest& request) {
                         const bool valid = request.fields.size() == 2 && !request.fields[1].empty();
                         return valid ? Reply(kReplyOk, "print-head key") : Reply(kReplyBadParameters);
                     }},
                    // The network address: the loopback address the printer listens on. Its DHCP mode "Rip;1"
                    // is a fixed reply of the default profile; a profile's or the control channel's "Rip" wins.
                    {"Rip",
                     [](PrinterModel& printer, const CommandRequest& request) {
                         CommandAnswer answer;
                         answer.reply = request.fields.size() == 1 ? printer.address : kReplyBadParameters;
                         answer.note = "listening address";
                         return answer;
                     }},
                });
}

} // namespace kyvemu
