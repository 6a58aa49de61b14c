#include "MaintenanceCommands.h"

#include "CleaningCommands.h"

namespace kyvemu {

namespace {

constexpr const char* kLaminator = "L";
constexpr const char* kAdhesiveCard = "Adhesive card";

} // namespace

CommandAnswer MaintenanceCommands::StartMaintenanceCleaning(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() == 1) {
        CommandRequest adhesive = request;
        adhesive.fields.push_back(kAdhesiveCard);
        return StartCleaning(printer, adhesive);
    }
    if (request.fields.size() == 2 && request.fields[1] == kLaminator) {
        CommandAnswer answer;
        answer.reply = kReplyOk;
        answer.note = "laminator cleaning";
        return answer;
    }
    return StartCleaning(printer, request);
}

void MaintenanceCommands::AddTo(std::vector<CommandSpec>& rows) {
    const std::vector<CommandSpec> own = {
        {"Scp", StartMaintenanceCleaning},
    };
    rows.insert(rows.begin(), own.begin(), own.end());
}

} // namespace kyvemu
