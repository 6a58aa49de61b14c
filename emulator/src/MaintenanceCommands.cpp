/*
 * Carries out the card, cleaning, lamination and LCD commands of the maintenance wizards on the
 * printer's status and its MaintenanceState. AddTo puts the rows in front of the table, and forms
 * not handled here are passed on to the handlers they would otherwise hide. MoveIntoStation brings
 * a virtual card into a station and TakeCardOut removes it. Laminate only starts a lamination;
 * Settle has to run before later answers are formed, or the flag would stay set after its time.
 * AnswerFromState comes before fixed replies and can change flags even when it gives no answer.
 */
#include "MaintenanceCommands.h"

#include "CleaningCommands.h"
#include "DeviceCommands.h"
#include "StatusFlags.h"
#include "VirtualCard.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace kyvemu {

namespace {

// Upper case for the laminator form of "Scp"; "Scs" takes the lower-case letter below. The
// comparisons are case-sensitive, so the two are not interchangeable.
constexpr const char* kLaminator = "L";
constexpr const char* kAdhesiveCard = "Adhesive card";
constexpr const char* kLaminatorOnly = "l";
constexpr int kCardByte = 4;
constexpr uint8_t kCardReady = 0x02;
constexpr int kLaminatorErrorByte = 23;
constexpr const char* kCalibration = "Tcal";
constexpr const char* kReplyNoLcd = "OPT NOT AVAILABLE.";
constexpr const char* kReplyNoRibbon = "ERR RIB DETECTION";

bool FlagOn(const PrinterModel& printer, const char* name) {
    return StatusFlags::IsOn(printer.status, name);
}

void SetFlag(PrinterModel& printer, const char* name, bool on) {
    StatusFlags::Set(printer.status, name, on);
}

CommandAnswer Ok(const char* note) {
    CommandAnswer answer;
    answer.reply = kReplyOk;
    answer.note = note;
    return answer;
}

// The status is read and written as a whole block of 32 bytes, so the other bytes go back as they
// were read. index must be 0 to 31. With mask 0x02, a byte 0x10 becomes 0x12 when on, and 0x10
// again when off.
void SetRawBits(PrinterModel& printer, int index, uint8_t mask, bool on) {
    std::array<uint8_t, 32> raw = printer.status.RawBytes();
    raw[index] = on ? (raw[index] | mask) : (raw[index] & ~mask);
    printer.status.SetRawBytes(raw);
}

} // namespace

CommandAnswer MaintenanceCommands::StartMaintenanceCleaning(PrinterModel& printer, const CommandRequest& request) {
    if (request.fields.size() == 1) {
        // The request is const, so the card type is added to a copy. Only fields changes; text
        // still reads "Scp".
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

// A card counts as held either as a virtual card in a station or through the ready bit that "Si"
// sets, which has no VirtualCard behind it.
bool MaintenanceCommands::HoldsCard(const PrinterModel& printer) {
    return printer.maintenance.card != nullptr || (printer.status.RawBytes()[kCardByte] & kCardReady) != 0;
}

CommandAnswer MaintenanceCommands::Laminate(PrinterModel& printer, const CommandRequest&) {
    TakeCardOut(printer, "card laminated");
    MaintenanceState& m = printer.maintenance;
    if (!FlagOn(printer, "laminator") || m.laminationMs <= 0) {
        return Ok("card laminated");
    }
    // The handler returns at once and leaves the flag to Settle. A second lamination started
    // meanwhile sets a new end time. The steady clock keeps the duration right when the wall clock
    // is changed.
    SetFlag(printer, "laminating", true);
    m.laminating = true;
    m.laminationEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(m.laminationMs);
    return Ok("lamination started");
}

void MaintenanceCommands::Settle(PrinterModel& printer) {
    MaintenanceState& m = printer.maintenance;
    // The flag is cleared only when Laminate set it; one switched on by other means stays on.
    if (m.laminating && std::chrono::steady_clock::now() >= m.laminationEnds) {
        m.laminating = false;
        SetFlag(printer, "laminating", false);
    }
}

// On false, *answer is untouched and the normal lookup goes on. The whole text is compared, so
// extra fields do not match.
bool MaintenanceCommands::AnswerFromState(PrinterModel& printer, const CommandRequest& request, CommandAnswer* answer) {
    if (request.text == "Prca;0") {
        // The host acknowledges the ribbon change; the reply is the fixed one ("OK").
        SetFlag(printer, "ribbon_changed", false);
        return false;
    }
    if (request.text == "Rrt;type" && FlagOn(printer, "no_ribbon")) {
        // A ribbon taken out leaves nothing to acknowledge: once the host has read that no ribbon is there, the
        // change is told, so that it does not read it again at every status until a ribbon is fitted.
        SetFlag(printer, "ribbon_changed", false);
        answer->reply = kReplyNoRibbon;
        answer->note = "no ribbon";
        return true;
    }
    return false;
}

void MaintenanceCommands::SetLaminationMs(PrinterModel& printer, int ms) {
    printer.maintenance.laminationMs = ms;
}

CommandAnswer MaintenanceCommands::MoveIntoStation(PrinterModel& printer, int station) {
    MaintenanceState& m = printer.maintenance;
    auto it = m.stations.find(station);
    if (it == m.stations.end()) {
        return Ok("card in the station");
    }
    // A card kept in the printer ("Sib") goes back into the station.
    if (m.card && m.card->Inserted()) {
        return Ok("the kept card in the station");
    }
    // The list is used up only from here on: a station without an entry or a kept card takes
    // nothing from it. With false, true in the list, the first new card is silent, the second
    // answers, and so does each one after them.
    bool answering = true;
    if (!m.cards.empty()) {
        answering = m.cards.front();
        m.cards.pop_front();
    }
    // The old card is removed before its pointer is replaced, so that two cards are not left in
    // the reader.
    if (m.card) {
        m.card->Remove();
    }
    m.card = std::make_shared<VirtualCard>();
    if (!m.card->Insert(it->second.host, it->second.port, answering)) {
        return Ok("the card found no reader");
    }
    // A silent card does not answer the reader, so waiting for it would only hold the printer for
    // the full cardTakenMs.
    if (!answering) {
        return Ok("silent card in the station");
    }
    // The exception to "handlers do not block": the move ends when the reader has the card.
    return Ok(m.card->WaitAtrRequested(m.cardTakenMs) ? "card taken by the reader" : "card not taken in time");
}

// Answers "OK" with or without a card, so ejecting twice does no harm.
CommandAnswer MaintenanceCommands::TakeCardOut(PrinterModel& printer, const char* note) {
    if (printer.maintenance.card) {
        printer.maintenance.card->Remove();
        printer.maintenance.card.reset();
    }
    return Ok(note);
}

bool MaintenanceCommands::AddStation(PrinterModel& printer, const std::string& text, std::string* error) {
    // The first '=' and the last ':' are the separators, so the host may hold colons itself.
    // "1=reader:7000" gives station 1, host "reader" and port 7000.
    const size_t equals = text.find('=');
    const size_t colon = text.rfind(':');
    if (equals == std::string::npos || colon == std::string::npos || colon < equals) {
        *error = "bad --card-station \"" + text + "\" (N=host:port)";
        return false;
    }
    const std::string number = text.substr(0, equals);
    const std::string port = text.substr(colon + 1);
    // The order matters: std::stoi runs only on one to five digits, at most 99999, so it can
    // neither throw nor overflow before the range test.
    if ((number != "0" && number != "1") || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 || std::stoi(port) > 65535) {
        *error = "bad --card-station \"" + text + "\" (station 0 or 1, port 1 to 65535)";
        return false;
    }
    CardStation station;
    station.host = text.substr(equals + 1, colon - equals - 1);
    station.port = static_cast<uint16_t>(std::stoi(port));
    // A later entry for the same station replaces the earlier one.
    printer.maintenance.stations[std::stoi(number)] = station;
    return true;
}

void MaintenanceCommands::SetCards(PrinterModel& printer, const std::deque<bool>& cards) {
    printer.maintenance.cards = cards;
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
    // This class's "Clcd" row stands in front of the device commands' row, so that one is looked
    // up in their own list and called directly.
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
        {"Scs", ClearError},
        {"Samss", MagneticTest},
        {"Sis", [](PrinterModel& printer, const CommandRequest&) { return MoveIntoStation(printer, 0); }},
        {"Sic", [](PrinterModel& printer, const CommandRequest&) { return MoveIntoStation(printer, 1); }},
        {"Sib", [](PrinterModel&, const CommandRequest&) { return Ok("card kept in the station"); }},
        {"Sce", [](PrinterModel& printer, const CommandRequest&) { return TakeCardOut(printer, "card ejected"); }},
        {"Clcd", Lcd},
    };
    // Inserted as one block, which keeps the order of own.
    rows.insert(rows.begin(), own.begin(), own.end());
}

} // namespace kyvemu
