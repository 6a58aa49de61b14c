/*
 * Plays a cleaning run on the printer model. StartCleaning sets the "cleaning" flag, and its
 * afterHold step, run once holdMs has passed, clears the flag and counts the run for
 * ReadCleaningCounter. AcknowledgeCleaningError clears the "card_fault" flag that makes
 * StartCleaning answer "DUVO".
 */
#include "CleaningCommands.h"

#include "StatusFlags.h"

namespace kyvemu {

namespace {

constexpr const char* kCleaningCard = "T card";
constexpr const char* kAdhesiveCard = "Adhesive card";
constexpr const char* kFeederEmptyReply = "FEEDER EMPTY";
constexpr const char* kCardFaultReply = "DUVO";

bool FlagOn(const PrinterModel& printer, const char* name) {
    return StatusFlags::IsOn(printer.status, name);
}

void SetFlag(PrinterModel& printer, const char* name, bool on) {
    StatusFlags::Set(printer.status, name, on);
}

CommandAnswer Text(const std::string& reply, const std::string& note) {
    CommandAnswer answer;
    answer.reply = reply;
    answer.note = note;
    return answer;
}

} // namespace

CommandAnswer StartCleaning(PrinterModel& printer, const CommandRequest& request) {
    // The checks have an order: with an empty feeder and a pending card fault the answer is
    // "FEEDER EMPTY". A refused command changes nothing.
    if (request.fields.size() != 2 || (request.fields[1] != kCleaningCard && request.fields[1] != kAdhesiveCard)) {
        return Text(kReplyBadParameters, "unknown cleaning card");
    }
    if (FlagOn(printer, "feeder_empty")) {
        return Text(kFeederEmptyReply, "no card to feed");
    }
    if (FlagOn(printer, "card_fault")) {
        return Text(kCardFaultReply, "card fault pending");
    }
    const bool adhesive = request.fields[1] == kAdhesiveCard;
    SetFlag(printer, "cleaning", true);
    CommandAnswer answer = Text(kReplyOk, adhesive ? "adhesive cleaning" : "cleaning");
    answer.holdMs = printer.cleaningDurationMs;
    // This runs after the function has returned, so the card type is captured by value and the
    // printer comes in as a parameter.
    answer.afterHold = [adhesive](PrinterModel& done, CommandAnswer&) {
        SetFlag(done, "cleaning", false);
        ++(adhesive ? done.adhesiveRuns : done.cleaningRuns);
    };
    // Without a hold time the run ends here, under the same lock; afterHold is then emptied so
    // that the run is not counted twice.
    if (answer.holdMs <= 0) {
        answer.afterHold(printer, answer);
        answer.afterHold = nullptr;
    }
    return answer;
}

CommandAnswer AcknowledgeCleaningError(PrinterModel& printer, const CommandRequest&) {
    SetFlag(printer, "card_fault", false);
    return Text(kReplyOk, "error acknowledged");
}

CommandAnswer ReadCleaningCounter(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() == 2 && request.fields[1] == "n") {
        return Text(std::to_string(printer.cleaningRuns), std::string());
    }
    if (request.fields.size() == 2 && request.fields[1] == "cnac") {
        return Text(std::to_string(printer.adhesiveRuns), std::string());
    }
    return Text(kReplyBadParameters, "unknown counter");
}

} // namespace kyvemu
