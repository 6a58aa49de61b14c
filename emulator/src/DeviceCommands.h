#pragma once
// What the device access library drives on the printer besides reads with fixed answers: the card insertion, rejection
// and ejection modes ("Pcim;L"/"Rcim", "Pcrm;L"/"Rcrm", "Pcem;L"/"Rcem", read back as "(L)"), card moves ("Si" ...
// "Siscan"), the LCD panel's reads ("Clcd;Rfv", "Clcd;Rck", "Clcd;Rbmp", answered "OPT NOT AVAILABLE." without the
// "lcd" status flag), the card scanner ("Rscan": "E offset length speed", "Sscan[;o;l;s]"), the magnetic encoder
// ("Pmc;c", "Pmt;t;c", "Dm;t;text", "Smw", "Smr", "Rmb;t"), two printer settings kept as numbers (standby delay
// "Psdt;n"/"Rsdt", 0 to 3600, and duplex mode "Pdx;n"/"Rdx", 0 to 2), the reset ("Srs": the printer restarts, dropping
// its links and refusing connections for a set time, and comes back without session or claim, with the error
// management last set without ";V") and a firmware download that takes effect (firmware-update bit
// for a set time, the restart, then the version and checksum that the image's first line names).
//
// Image first line, all keys optional: "target=printer version=F1400 checksum=5A3C0001" (target "lcd" sets
// the LCD panel's version and checksum, "Clcd;Rfv" and "Clcd;Rck", replacing fixed replies set for them).
//
// All functions but the restart run under the printer state's lock.
#include "CommandTable.h"

#include "DeviceCommandsState.h"

#include <string>
#include <vector>

namespace kyvemu {

class PrinterServer;
class PrinterState;
struct PrinterModel;

class DeviceCommands {
public:
    // Rows for the command table.
    static std::vector<CommandSpec> Commands();
    // The card scanner's rows.
    static std::vector<CommandSpec> ScanCommands();
    // Called by the "Df" handler for an accepted image.
    static void DownloadAccepted(PrinterModel& printer, const std::string& image);
    // Called by a link once an answer is sent: a requested restart becomes due, when it was asked for by that
    // link's command (or by no command's). True when one did (the link then wakes the server's restart loop).
    static bool AnswerSent(PrinterModel& printer, int link = 0);
    // Runs a due restart (blocking: the update time, off, the replies, on). False when none was due. Not under
    // the lock; stopFd cuts the waits short.
    static bool RunDueRestart(PrinterState& state, PrinterServer& server, int stopFd);
};

} // namespace kyvemu
