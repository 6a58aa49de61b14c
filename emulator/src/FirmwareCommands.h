#pragma once
// The busy bit a printer raises while it takes a firmware image in: after an accepted "Df" block the status bit
// the control channel named ("firmware_updating", raw byte 7 bit 0x02, or "laminator_updating", raw byte 21 bit
// 0x04 in the second extension word) stays set for the time it gave, then clears with the first answer sent
// after that time. Off until the control channel asks for it ({"op":"set_download_busy"}). A refused block is
// asked for with a fixed reply for "Df".
//
// All functions run under the printer state's lock.
#include <string>

namespace kyvemu {

struct PrinterModel;

class FirmwareCommands {
public:
    // Names the bit and its hold time (0 turns the behaviour off). False with *error for an unknown name.
    static bool SetDownloadBusy(PrinterModel& printer, const std::string& flag, int holdMs, std::string* error);
    // Called by the "Df" handler for an accepted image.
    static void DownloadAccepted(PrinterModel& printer);
    // Called once an answer is sent: a bit whose time is up clears.
    static void AnswerSent(PrinterModel& printer);
};

} // namespace kyvemu
