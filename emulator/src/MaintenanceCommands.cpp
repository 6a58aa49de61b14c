#include "MaintenanceCommands.h"

#include "CleaningCommands.h"

#include <array>
#include <cstdint>

namespace kyvemu {

namespace {

constexpr const char* kLaminator = "L";
constexpr const char* kAdhesiveCard = "Adhesive card";
constexpr const char* kLaminatorOnly = "l";
constexpr int kCardByte = 4;
constexpr uint8_t kCardReady = 0x02;
constexpr int kLaminatorErrorByte = 23;

CommandAnswer Ok(const char* note) {
    CommandAnswer answer;
    answer.reply = kReplyOk;
    answer.note = note;
    return answer;
}

void SetRawBits(PrinterModel& printer, int index, uint8_t mask, bool on) {
    std::array<uint8_t, 32> raw = printer.status.RawBytes();
    raw[index] = on ? (raw[index] | mask) : (raw[index] & ~mask);
    printer.status.SetRawBytes(raw);
}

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

CommandAnswer MaintenanceCommands::InsertCard(PrinterModel& printer, const CommandRequest&) {
    SetRawBits(printer, kCardByte, kCardReady, true);
    return Ok("card ready");
}

CommandAnswer MaintenanceCommands::Laminate(PrinterModel&, const CommandRequest&) {
    return Ok("card laminated");
}

CommandAnswer MaintenanceCommands::ClearError(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() == 2 && request.fields[1] == kLaminatorOnly) {
        std::array<uint8_t, 32> raw = printer.status.RawBytes();
        raw[kLaminatorErrorByte] = 0;
        printer.status.SetRawBytes(raw);
        return Ok("laminator error cleared");
    }
    return AcknowledgeCleaningError(printer, request);
}

void MaintenanceCommands::AddTo(std::vector<CommandSpec>& rows) {
    const std::vector<CommandSpec> own = {
        {"Scp", StartMaintenanceCleaning},
        {"Si", InsertCard},
        {"Se", Laminate},
        {"Scs", ClearError},
    };
    rows.insert(rows.begin(), own.begin(), own.end());
}

} // namespace kyvemu
