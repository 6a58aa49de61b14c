/*
 * Answers the printer's device commands by reading and changing the device part of the printer
 * model, and carries out the restarts that a reset or a firmware download asks for. A restart goes
 * through three steps: a handler or an accepted download records it as requested, the sending of
 * the answer makes it due, and the restart run takes it out of the model, waits, switches the
 * server off and on, and applies the new values. The first two steps expect the caller to hold the
 * state lock; the last one takes the lock itself and must be called without it.
 */
#include "DeviceCommands.h"

#include "FirmwareCommands.h"
#include "PrinterModel.h"
#include "PrinterServer.h"
#include "PrinterState.h"
#include "SocketIo.h"
#include "StatusFlags.h"

#include <cstring>
#include <sstream>
#include <string>

namespace kyvemu {

namespace {

const char kInsertionLetters[] = "FMCIBNR";
const char kRejectionLetters[] = "RMDIKL";
const char kEjectionLetters[] = "DMRNIKL";
const char kReplyBlankTrack[] = "ERROR BLANK TRACK";
const char kReplyNoOption[] = "OPT NOT AVAILABLE.";

CommandAnswer Reply(const std::string& text) {
    CommandAnswer answer;
    answer.reply = text;
    return answer;
}

CommandAnswer Ok() {
    return Reply(kReplyOk);
}

// Wants the command name and one more field of a single character. The size checks come first
// because the code then indexes fields[1][0]; letter is written only on success.
bool OneLetterOf(const CommandRequest& request, const char* letters, char* letter) {
    if (request.fields.size() != 2 || request.fields[1].size() != 1 ||
        std::strchr(letters, request.fields[1][0]) == nullptr) {
        return false;
    }
    *letter = request.fields[1][0];
    return true;
}

// The handler captures which member to change, not a printer, so one function serves all three
// modes. "Pcim;M" stores 'M'; "Pcim;X" is refused and leaves the mode as it was.
CommandHandler SetMode(char DeviceCommandsState::*mode, const char* letters) {
    return [mode, letters](PrinterModel& printer, const CommandRequest& request) {
        char letter = 0;
        if (!OneLetterOf(request, letters, &letter)) {
            return Reply(kReplyBadParameters);
        }
        printer.device.*mode = letter;
        return Ok();
    };
}

CommandHandler ReadMode(char DeviceCommandsState::*mode) {
    return [mode](PrinterModel& printer, const CommandRequest&) {
        return Reply(std::string("(") + printer.device.*mode + ")");
    };
}

// A track number 1 to 3 as text; 0 otherwise.
int TrackOf(const std::string& text) {
    return text.size() == 1 && text[0] >= '1' && text[0] <= '3' ? text[0] - '0' : 0;
}

// Only records the request: nothing is switched off before AnswerSent has made it due and
// RunDueRestart has run. An updateMs of 0 means a restart without the firmware-updating phase.
void Restart(PrinterModel& printer, int updateMs, int offMs) {
    printer.device.restart.requested = true;
    printer.device.restart.link = 0; // a command's link sets itself once the command has asked
    ++printer.device.restart.asks;
    printer.device.restart.updateMs = updateMs;
    printer.device.restart.offMs = offMs;
}

// Does nothing when the flag table has no such flag. The flag names a status word and a bit
// number, so a bit number of 5 would give the mask 0x20.
void SetFirmwareUpdating(PrinterModel& printer, bool on) {
    if (const StatusFlag* flag = StatusFlags::Find("firmware_updating")) {
        printer.status.SetBits(flag->word, 1u << flag->bit, on);
    }
}

bool LcdFitted(const PrinterModel& printer) {
    const StatusFlag* flag = StatusFlags::Find("lcd");
    return flag != nullptr && printer.status.TestBits(flag->word, 1u << flag->bit);
}

// "Clcd;Rfv", "Clcd;Rck", "Clcd;Rbmp": the LCD panel's reads; a printer without the panel refuses them.
CommandAnswer LcdRead(PrinterModel& printer, const CommandRequest& request) {
    // Stays null for a wrong field count or an unlisted read, which is then answered as an unknown
    // command whether or not the panel is fitted.
    std::string DeviceCommandsState::*value = nullptr;
    if (request.fields.size() == 2) {
        if (request.fields[1] == "Rfv") {
            value = &DeviceCommandsState::lcdVersion;
        } else if (request.fields[1] == "Rck") {
            value = &DeviceCommandsState::lcdChecksum;
        } else if (request.fields[1] == "Rbmp") {
            value = &DeviceCommandsState::lcdGraphics;
        }
    }
    if (value == nullptr) {
        return Reply(kReplyUnknownCommand);
    }
    return Reply(LcdFitted(printer) ? printer.device.*value : kReplyNoOption);
}

// A printer setting kept as its decimal text, set within minimum to maximum and read back as set.
CommandHandler SetNumber(std::string DeviceCommandsState::*value, long minimum, long maximum) {
    return [value, minimum, maximum](PrinterModel& printer, const CommandRequest& request) {
        // Digits alone pass, so a sign or a blank is refused. The limit of nine digits keeps the
        // number at 999999999 or below, so std::stol cannot overflow and throw.
        if (request.fields.size() != 2 || request.fields[1].empty() ||
            request.fields[1].find_first_not_of("0123456789") != std::string::npos || request.fields[1].size() > 9) {
            return Reply(kReplyBadParameters);
        }
        long number = std::stol(request.fields[1]);
        if (number < minimum || number > maximum) {
            return Reply(kReplyBadParameters);
        }
        // Storing the number's own text drops leading zeros: "Psdt;0060" is read back as "60".
        printer.device.*value = std::to_string(number);
        return Ok();
    };
}

CommandHandler ReadNumber(std::string DeviceCommandsState::*value) {
    return [value](PrinterModel& printer, const CommandRequest&) { return Reply(printer.device.*value); };
}

} // namespace

std::vector<CommandSpec> DeviceCommands::Commands() {
    std::vector<CommandSpec> rows = {
        {"Psdt", SetNumber(&DeviceCommandsState::standbyDelay, 0, 3600)},
        {"Rsdt", ReadNumber(&DeviceCommandsState::standbyDelay)},
        {"Pdx", SetNumber(&DeviceCommandsState::duplexMode, 0, 2)},
        {"Rdx", ReadNumber(&DeviceCommandsState::duplexMode)},
        {"Pcim", SetMode(&DeviceCommandsState::insertionMode, kInsertionLetters)},
        {"Rcim", ReadMode(&DeviceCommandsState::insertionMode)},
        {"Pcrm", SetMode(&DeviceCommandsState::rejectionMode, kRejectionLetters)},
        {"Rcrm", ReadMode(&DeviceCommandsState::rejectionMode)},
        {"Pcem", SetMode(&DeviceCommandsState::ejectionMode, kEjectionLetters)},
        {"Rcem", ReadMode(&DeviceCommandsState::ejectionMode)},
        // "Pmc;c": the encoding configuration, any one character.
        {"Pmc",
         [](PrinterModel& printer, const CommandRequest& request) {
             if (request.fields.size() != 2 || request.fields[1].size() != 1) {
                 return Reply(kReplyBadParameters);
             }
             printer.device.magneticConfig = request.fields[1][0];
             return Ok();
         }},
        // "Pmt;t;c": the code of track t, 1 to 7 or "-".
        {"Pmt",
         [](PrinterModel&, const CommandRequest& request) {
             // The code is checked but not kept: "Pmt;2;7" is accepted, "Pmt;4;7" and "Pmt;2;8"
             // are refused.
             const bool valid =
                 request.fields.size() == 3 && TrackOf(request.fields[1]) != 0 && request.fields[2].size() == 1 &&
                 (request.fields[2][0] == '-' || (request.fields[2][0] >= '1' && request.fields[2][0] <= '7'));
             return valid ? Ok() : Reply(kReplyBadParameters);
         }},
        // "Dm;t;text": the data to write on track t (the text may hold ';').
        {"Dm",
         [](PrinterModel& printer, const CommandRequest& request) {
             if (request.fields.size() < 3 || TrackOf(request.fields[1]) == 0) {
                 return Reply(kReplyBadParameters);
             }
             // The search starts after the separator that follows "Dm", so it finds the one behind
             // the track number. For "Dm;2;A;B" that is index 4, and the text from index 5 on,
             // "A;B", is kept whole for track 2 (array index 1).
             const size_t at = request.text.find(';', 3);
             printer.device.pendingTracks[TrackOf(request.fields[1]) - 1] = request.text.substr(at + 1);
             return Ok();
         }},
        // "Smw" writes the pending tracks on the card, "Smr" reads the card's tracks.
        {"Smw",
         [](PrinterModel& printer, const CommandRequest&) {
             // All three tracks are written, so one without pending data becomes blank on the
             // card. As the pending data is cleared, a second "Smw" with no "Dm" in between blanks
             // the whole card.
             for (int t = 0; t < 3; ++t) {
                 printer.device.cardTracks[t] = printer.device.pendingTracks[t];
                 printer.device.pendingTracks[t].clear();
             }
             return Ok();
         }},
        {"Smr",
         [](PrinterModel& printer, const CommandRequest&) {
             for (int t = 0; t < 3; ++t) {
                 printer.device.readTracks[t] = printer.device.cardTracks[t];
             }
             return Ok();
         }},
        // "Rmb;t": the track read; an empty one is a blank track.
        {"Rmb",
         [](PrinterModel& printer, const CommandRequest& request) {
             const int track = request.fields.size() == 2 ? TrackOf(request.fields[1]) : 0;
             if (track == 0) {
                 return Reply(kReplyBadParameters);
             }
             // Answers from the last "Smr", not from the card: tracks written since then show only
             // after another read.
             const std::string& data = printer.device.readTracks[track - 1];
             return Reply(data.empty() ? kReplyBlankTrack : data);
         }},
        {"Srs",
         [](PrinterModel& printer, const CommandRequest&) {
             // A reset has no update phase, hence the 0; the "OK" below still goes out before the
             // links drop.
             Restart(printer, 0, printer.device.resetOffMs);
             return Ok();
         }},
        {"Clcd", LcdRead},
    };
    // The returned vector lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (CommandSpec& row : ScanCommands()) {
        rows.push_back(std::move(row));
    }
    // The card moves change nothing in the model and accept any fields.
    for (const char* move : {"Si", "Sib", "Sie", "Sce", "Ser", "Sis", "Sic", "Siscan"}) {
        rows.push_back({move, [](PrinterModel&, const CommandRequest&) { return Ok(); }});
    }
    return rows;
}

std::vector<CommandSpec> DeviceCommands::ScanCommands() {
    return {
        {"Rscan", [](PrinterModel& printer, const CommandRequest&) { return Reply(printer.device.scanParameters); }},
        // "Sscan" or "Sscan;offset;length;speed": the card passes the scanner.
        {"Sscan",
         [](PrinterModel&, const CommandRequest& request) {
             return request.fields.size() == 1 || request.fields.size() == 4 ? Ok() : Reply(kReplyBadParameters);
         }},
    };
}

// Takes the key=value words of the first line, or of the whole image when it has no line break,
// and turns them into a restart request. A target other than "lcd" counts as the printer itself.
void DeviceCommands::DownloadAccepted(PrinterModel& printer, const std::string& image) {
    std::istringstream line(image.substr(0, image.find('\n')));
    std::string target = "printer";
    std::string version;
    std::string checksum;
    bool install = false;
    std::string word;
    while (line >> word) {
        // Splitting at the first '=' lets a value hold further ones. Words without '=' are
        // skipped, and a repeated key keeps its last value.
        const size_t at = word.find('=');
        if (at == std::string::npos) {
            continue;
        }
        const std::string key = word.substr(0, at);
        const std::string value = word.substr(at + 1);
        if (key == "target") {
            target = value;
        } else if (key == "version") {
            version = value;
        } else if (key == "checksum") {
            checksum = value;
        } else if (key == "install") {
            install = value == "1";
        }
    }
    // An image that says "install=1" (the update tool's shipped samples) takes effect as a real printer's
    // would, without being asked for over the control channel.
    if (!printer.device.downloadTakesEffect && !install) {
        return;
    }
    Restart(printer, printer.device.updateMs, printer.device.restartMs);
    DeviceCommandsState::Restart& restart = printer.device.restart;
    // The record may still carry the values of an earlier download whose restart has not run;
    // clearing them keeps two images from mixing.
    restart.replies.clear();
    restart.lcdVersion.clear();
    restart.lcdChecksum.clear();
    if (target == "lcd") {
        restart.lcdVersion = version;
        restart.lcdChecksum = checksum;
        return;
    }
    // With "version=F1400 checksum=5A3C0001", "Rfv" and "Rck" get these as fixed replies once the
    // printer is back. A key left out leaves its reply unchanged.
    if (!version.empty()) {
        restart.replies["Rfv"] = version;
    }
    if (!checksum.empty()) {
        restart.replies["Rck"] = checksum;
    }
}

// FirmwareCommands is told of each answer, whichever link sent it. For the restart the link
// matters: one recorded for link 2 stays requested when link 1 reports an answer, and becomes due
// when link 2 does.
bool DeviceCommands::AnswerSent(PrinterModel& printer, int link) {
    FirmwareCommands::AnswerSent(printer);
    // Another link's answer (a status read while the reset's answer is held back) restarts nothing yet.
    if (!printer.device.restart.requested ||
        (printer.device.restart.link != 0 && printer.device.restart.link != link)) {
        return false;
    }
    // Clearing the request makes sure that a later answer does not report the same restart again.
    printer.device.restart.requested = false;
    printer.device.restart.due = true;
    // Set under the same lock that makes the restart due, so the update shows in the status
    // without waiting for the restart loop to wake.
    if (printer.device.restart.updateMs > 0) {
        SetFirmwareUpdating(printer, true);
    }
    return true;
}

bool DeviceCommands::RunDueRestart(PrinterState& state, PrinterServer& server, int stopFd) {
    DeviceCommandsState::Restart restart;
    const bool due = state.WithLock([&](PrinterModel& printer) {
        if (!printer.device.restart.due) {
            return false;
        }
        // Copied and reset in one locked step, so a restart is run once and a request arriving
        // during the waits goes into a fresh record. The waits then run on the copy without the
        // lock, leaving the model free for other threads.
        restart = printer.device.restart;
        printer.device.restart = DeviceCommandsState::Restart();
        return true;
    });
    if (!due) {
        return false;
    }
    // When woken by stopFd, it leaves before touching the power or the replies, yet returns true
    // because the due restart has been taken.
    if (restart.updateMs > 0 && SocketIo::Sleep(stopFd, restart.updateMs) == SocketIo::Wait::kWoken) {
        return true;
    }
    state.WithLock([](PrinterModel& printer) { SetFirmwareUpdating(printer, false); });
    std::string error;
    server.SetPower(false, &error);
    const bool stopped = SocketIo::Sleep(stopFd, restart.offMs) == SocketIo::Wait::kWoken;
    // Applied between power off and power on, so a host that connects after the restart meets the
    // new values. This also runs when the off time was cut short.
    state.WithLock([&](PrinterModel& printer) {
        for (const auto& reply : restart.replies) {
            printer.replies[reply.first] = reply.second;
        }
        // The panel answers with its new firmware, in place of any fixed reply set for it before.
        if (!restart.lcdVersion.empty()) {
            printer.device.lcdVersion = restart.lcdVersion;
            printer.replies.erase("Clcd;Rfv");
        }
        if (!restart.lcdChecksum.empty()) {
            printer.device.lcdChecksum = restart.lcdChecksum;
            printer.replies.erase("Clcd;Rck");
        }
        // A restarted printer holds no session and no claim, and takes its kept error management again.
        printer.status.SetSession(0);
        if (const StatusFlag* claimed = StatusFlags::Find("claimed")) {
            printer.status.SetBits(claimed->word, 1u << claimed->bit, false);
        }
        printer.errorManagement = printer.errorManagementKept;
    });
    // Power returns last, after the model is complete; when the emulator is stopping, the printer
    // stays off.
    if (!stopped) {
        server.SetPower(true, &error);
    }
    return true;
}

} // namespace kyvemu
