#pragma once
// The printer state behind the device access library's commands (see DeviceCommands.h): card modes, the
// magnetic encoder, restarts and how answers go out. Part of PrinterModel, guarded by its lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace kyvemu {

struct DeviceCommandsState {
    char insertionMode = 'F';
    char rejectionMode = 'R';
    char ejectionMode = 'D';
    char magneticConfig = 0;
    std::string pendingTracks[3];   // "Dm" data, written by "Smw"
    std::string cardTracks[3];      // the card's tracks, read by "Smr"
    std::string readTracks[3];      // what "Smr" read, given by "Rmb"
    std::string standbyDelay = "0"; // "Psdt;n" / "Rsdt": seconds before standby, 0 to 3600
    std::string duplexMode = "0";   // "Pdx;n" / "Rdx": 0 to 2

    // The card scanner's parameters read by "Rscan" (offset, length, speed); "Sscan" moves a card past it.
    std::string scanParameters = "E 120 860 4";

    // The LCD panel (status flag "lcd"): its firmware version, firmware checksum and graphics version, read by
    // "Clcd;Rfv", "Clcd;Rck" and "Clcd;Rbmp". An LCD download replaces the first two.
    std::string lcdVersion = "1950";
    std::string lcdChecksum = "E0A1";
    std::string lcdGraphics = "B0100";

    // Restart ("Srs"): connections refused this long.
    int resetOffMs = 500;
    // Downloads that take effect (off at start: a download is only counted).
    bool downloadTakesEffect = false;
    int updateMs = 300;  // firmware-update bit set this long after the answer
    int restartMs = 300; // then switched off this long
    // Answers sent in pieces of this many bytes with a pause between them (0: at once).
    size_t answerPieceSize = 0;
    int answerPiecePauseMs = 0;
    // A download's data taken one byte at a time, this long after the one before (0: as it comes), and the
    // bytes so taken; read at each byte, so a change applies to a download under way.
    int downloadPaceMs = 0;
    uint64_t pacedBytes = 0;
    // A printer without status frames answers a status request with an empty text (its zero byte) instead of
    // closing the link at once.
    bool bareStatusAnswers = false;

    // A restart asked for by the command being answered; the link hands it on once the answer is sent.
    struct Restart {
        bool requested = false;
        // The link whose command asked for the restart: only that command's answer makes it due (0: any
        // answer, as for a download taken from a data block).
        int link = 0;
        unsigned asks = 0; // how often a restart was asked for (a command asking tells its link by it)
        bool due = false;
        int updateMs = 0;
        int offMs = 0;
        std::map<std::string, std::string> replies; // fixed replies set when the printer is back
        std::string lcdVersion;                     // the LCD panel's, when not empty
        std::string lcdChecksum;
    } restart;
};

} // namespace kyvemu
