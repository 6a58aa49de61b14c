#pragma once
// Everything the virtual printer is: its status, its fixed replies and how it misbehaves on request. A plain
// record; the one instance of a printer lives inside PrinterState, which guards it with its lock.
#include "DeviceCommandsState.h"
#include "DiscoveryIdentity.h"
#include "EncodingCommandsState.h"
#include "LaminatorCommandsState.h"
#include "MaintenanceState.h"
#include "SettingCommandsState.h"
#include "StatusFrame.h"
#include "StatusWords.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kyvemu {

struct PrinterModel {
    StatusWords status;

    // Fixed replies: a command text or a command name (the text before the first ';') -> the reply text. A
    // command whose whole text is a key gets that reply; otherwise one whose name is a key; only then does the
    // command table run. Identity reads live here, seeded by the profile.
    std::map<std::string, std::string> replies;

    // Answers (command replies and half-close statuses) are delayed by this many milliseconds.
    int answerDelayMs = 0;
    // The replies to these commands (whole texts) are delayed by this many milliseconds, the other answers not.
    std::map<std::string, int> commandDelaysMs;
    // Answers still to swallow without sending anything; -1 swallows every answer.
    int dropCount = 0;
    // Commands (whole texts) the printer takes without answering anything, not even its status: a printer
    // that goes silent on one command of a sequence.
    std::set<std::string> silentCommands;
    // Fault for the next faultCount frames (-1: every frame).
    StatusFrame::Fault fault = StatusFrame::Fault::kNone;
    int faultCount = 0;
    // Whether replies carry the status frame (false: a printer that reports its status only as text).
    bool framesInReplies = true;
    // A stalled printer takes nothing from any link and answers nothing (what it was sent waits in the
    // connections) until it goes on again: a printer that stops in the middle of a job and later continues.
    bool stalled = false;
    // The one link that stalls alone (0: none): the printer stops taking that link's job while it goes on
    // answering on the others.
    int stalledLink = 0;
    // Stalls as soon as a link is inside a job stream (then clears itself): the job's first bytes are taken,
    // the rest waits. With stallJobLinkOnly only that link stalls, else the whole printer.
    bool stallInJob = false;
    bool stallJobLinkOnly = false;

    // The loopback address the printer listens on: "Rip" answers it as the printer's network address, so a
    // host that pings the printer's address reaches the emulator.
    std::string address = "127.0.0.1";

    // The error-management value: "Rem;1" reads it, "Pem;n" and "Pem;n;V" set it (senders of command
    // sequences set 2 for the sequence and restore what they read). "Pem;n;V" holds only until the printer
    // restarts, which takes the value last set by "Pem;n" (kept) again.
    uint32_t errorManagement = 0;
    uint32_t errorManagementKept = 0;

    // The mechanical error code: "Rec" reads it, "Pec;0" resets it to "0". "4201 " is the code of a card
    // jam that the printer clears by itself.
    std::string mechanicalErrorCode = "0";

    // Whether a job stream drives the job-data-taken flag (raw byte 7 bit 0x04): cleared while the job's
    // data arrives, set once the whole stream was taken. Off (the start): the printer takes every byte as it
    // comes, so the flag stays as the profile or the control channel set it (set by default).
    bool jobDataTakenFollowsJobs = false;

    // The description sent to a host that asks with a discovery request, and how it is sent.
    DiscoveryIdentity discovery;

    // Cleaning runs ("Scp;T card", "Scp;Adhesive card"): how long one takes and the runs counted so far, read
    // by "Rco;n" (cleaning cards) and "Rco;cnac" (adhesive cards).
    int cleaningDurationMs = 500;
    uint64_t cleaningRuns = 3;
    uint64_t adhesiveRuns = 2;

    // Firmware images received and accepted so far.
    uint64_t firmwareDownloads = 0;

    // Card modes, magnetic tracks, restarts and answer pacing (DeviceCommands).
    DeviceCommandsState device;
    // Printer settings read and written by the settings library (SettingCommands).
    SettingCommandsState settings;
    // Laminators and the standby and sleep-mode delays (LaminatorCommands).
    LaminatorCommandsState laminators;
    // Smart-card stations and their cards (MaintenanceCommands).
    MaintenanceState maintenance;
    // Test cards and encoded cards of jobs (EncodingCommands).
    EncodingCommandsState encoding;

    // Decides for one answer whether it is swallowed (and counts it down).
    bool TakeDrop() {
        if (dropCount == 0) {
            return false;
        }
        if (dropCount > 0) {
            --dropCount;
        }
        return true;
    }

    // The fault for the next frame (and counts it down).
    StatusFrame::Fault TakeFault() {
        if (faultCount == 0) {
            return StatusFrame::Fault::kNone;
        }
        if (faultCount > 0) {
            --faultCount;
        }
        return fault;
    }
};

} // namespace kyvemu
