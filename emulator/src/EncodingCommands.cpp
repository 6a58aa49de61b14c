/*
 * Adds the handlers of "Ss", "Se" and "St" to the command table. They share the state in the
 * PrinterModel: "Ss" opens a sequence and empties the pending tracks, and "Se" moves what has
 * gathered there since onto the card and closes the sequence.
 */
#include "EncodingCommands.h"

#include "MaintenanceCommands.h"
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
    // A second "Ss" before "Se" simply starts over, with the pending tracks emptied again.
    rows.push_back({"Ss", [](PrinterModel& printer, const CommandRequest&) {
                        for (std::string& track : printer.device.pendingTracks) {
                            track.clear();
                        }
                        printer.encoding.sequenceOpen = true;
                        return Answer(kReplyOk, "magnetic sequence");
                    }});
    // The end of a card: of a magnetic sequence ("Ss" ... "Se"), or of a card the maintenance commands brought in.
    rows.push_back({"Se", [](PrinterModel& printer, const CommandRequest& request) {
                        // Without an open sequence the meaning depends on the card: one held by
                        // the maintenance commands is laminated, otherwise the command is refused.
                        // An open sequence takes precedence over lamination.
                        if (!printer.encoding.sequenceOpen) {
                            if (MaintenanceCommands::HoldsCard(printer)) {
                                return MaintenanceCommands::Laminate(printer, request);
                            }
                            return Answer(kReplyUnknownCommand, "no magnetic sequence");
                        }
                        if (printer.maintenance.card) {
                            MaintenanceCommands::TakeCardOut(printer, "card out");
                        }
                        // All three tracks are replaced, also those not given: with only
                        // pendingTracks[0] = "ABC", the card ends up with "ABC" and two empty
                        // tracks.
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
