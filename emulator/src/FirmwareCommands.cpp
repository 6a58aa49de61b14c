/*
 * Imitates the busy time after a firmware download. SetDownloadBusy stores which status bit to use
 * and for how long, DownloadAccepted raises it, and AnswerSent lowers it. No timer runs, so the
 * bit stays up until an answer is sent after the time has passed.
 */
#include "FirmwareCommands.h"

#include "PrinterModel.h"
#include "StatusFlags.h"

#include <chrono>
#include <map>
#include <mutex>

namespace kyvemu {

namespace {

struct Busy {
    int word = 0;
    uint32_t mask = 0;
    int holdMs = 0;
    bool raised = false;
    // Meaningful only while raised is true. The steady clock keeps changes of the system time out
    // of the hold.
    std::chrono::steady_clock::time_point until;
};

// Per printer model; the models live as long as the program.
std::mutex g_mutex;
std::map<const PrinterModel*, Busy> g_busy;

} // namespace

bool FirmwareCommands::SetDownloadBusy(PrinterModel& printer, const std::string& flag, int holdMs, std::string* error) {
    Busy busy;
    if (flag == "laminator_updating") {
        // Raw byte 21 = the second byte of extension word 1 (word 5), bit 0x04: bit 18.
        busy.word = 5;
        busy.mask = 1u << 18;
    } else if (const StatusFlag* known = StatusFlags::Find(flag)) {
        busy.word = known->word;
        busy.mask = 1u << known->bit;
    } else {
        *error = "unknown flag \"" + flag + "\" (laminator_updating or a status flag)";
        return false;
    }
    busy.holdMs = holdMs;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_busy[&printer] = busy;
    return true;
}

void FirmwareCommands::DownloadAccepted(PrinterModel& printer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_busy.find(&printer);
    // A hold time of 0 keeps the entry but never raises the bit.
    if (it == g_busy.end() || it->second.holdMs <= 0) {
        return;
    }
    it->second.raised = true;
    // Another accepted block while the bit is up restarts the time.
    it->second.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(it->second.holdMs);
    printer.status.SetBits(it->second.word, it->second.mask, true);
}

void FirmwareCommands::AnswerSent(PrinterModel& printer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_busy.find(&printer);
    // With holdMs 2000, an answer 1.5 s after the download leaves the bit set and one at 2.1 s
    // clears it.
    if (it == g_busy.end() || !it->second.raised || std::chrono::steady_clock::now() < it->second.until) {
        return;
    }
    it->second.raised = false;
    printer.status.SetBits(it->second.word, it->second.mask, false);
}

} // namespace kyvemu
