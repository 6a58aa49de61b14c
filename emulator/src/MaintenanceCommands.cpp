#include "MaintenanceCommands.h"

#include "CleaningCommands.h"
#include "DeviceCommands.h"
#include "StatusFlags.h"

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
constexpr const char* kCalibration = "Tcal";
constexpr const char* kReplyNoLcd = "OPT NOT AVAILABLE.";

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

CommandAnswer MaintenanceCommands::MagneticTest(PrinterModel&, const CommandRequest& request) {
    if (request.fields.size() != 3 || request.fields[1] != "P" || request.fields[2] != "h") {
        CommandAnswer answer;
        answer.reply = kReplyBadParameters;
        return answer;
    }
    return Ok("magnetic test passed");
}

CommandAnswer MaintenanceCommands::Lcd(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() == 2 && request.fields[1] == kCalibration) {
        const StatusFlag* lcd = StatusFlags::Find("lcd");
        if (lcd == nullptr || !printer.status.TestBits(lcd->word, 1u << lcd->bit)) {
            CommandAnswer answer;
            answer.reply = kReplyNoLcd;
            return answer;
        }
        return Ok("touch calibration started");
    }
    for (const CommandSpec& row : DeviceCommands::Commands()) {
        if (std::string(row.name) == "Clcd") {
            return row.handler(printer, request);
        }
    }
    CommandAnswer answer;
    answer.reply = kReplyUnknownCommand;
    return answer;
}

void MaintenanceCommands::AddTo(std::vector<CommandSpec>& rows) {
    const std::vector<CommandSpec> own = {
        {"Scp", StartMaintenanceCleaning},
        {"Si", InsertCard},
        {"Se", Laminate},
        {"Scs", ClearError},
        {"Samss", MagneticTest},
        {"Clcd", Lcd},
    };
    rows.insert(rows.begin(), own.begin(), own.end());
}

} // namespace kyvemu
