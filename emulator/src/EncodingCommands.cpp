#include "EncodingCommands.h"

#include "PrinterModel.h"

namespace kyvemu {

namespace {

CommandAnswer Answer(const char* reply, const char* note) {
    CommandAnswer answer;
    answer.reply = reply;
    answer.note = note;
    return answer;
}

} // namespace

void EncodingCommands::AddTo(std::vector<CommandSpec>& rows) {
    rows.push_back({"Ss", [](PrinterModel& printer, const CommandRequest&) {
                        for (std::string& track : printer.device.pendingTracks) {
                            track.clear();
                        }
                        printer.encoding.sequenceOpen = true;
                        return Answer(kReplyOk, "magnetic sequence");
                    }});
    rows.push_back({"Se", [](PrinterModel& printer, const CommandRequest&) {
                        if (!printer.encoding.sequenceOpen) {
                            return Answer(kReplyUnknownCommand, "no magnetic sequence");
                        }
                        for (int t = 0; t < 3; ++t) {
                            printer.device.cardTracks[t] = printer.device.pendingTracks[t];
                            printer.device.pendingTracks[t].clear();
                        }
                        printer.encoding.sequenceOpen = false;
                        ++printer.encoding.encodedCards;
                        return Answer(kReplyOk, "card encoded");
                    }});
    rows.push_back({"St", [](PrinterModel& printer, const CommandRequest&) {
                        ++printer.encoding.testCards;
                        return Answer(kReplyOk, "test card");
                    }});
}

} // namespace kyvemu
