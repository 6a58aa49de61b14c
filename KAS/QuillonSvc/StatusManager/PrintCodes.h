#pragma once
// The print codes of the print-checkpoint supervision: which status condition stops or interrupts a job at
// which checkpoint, how each code's alert looks, and how its wait is handled. Pure tables and functions, no
// state; thread-safe.
#include "printerstatus/PrinterStatus.h"

#include <array>
#include <cstdint>

namespace quillon {

// The checkpoints a language monitor reports. Ss is the start of a card side, Se its end.
enum class Checkpoint {
    kSs,
    kSe,
    kConnectivityAtOpening,
    kConnectivity,
    kNotBusy,
    kStartMag,
    kOptionDpi,
    kEndDoc,
    kEnd,
    kDocDuplex
};

// The checkpoint of the nine flags of CheckPrinterStatus (Se, connectivity at session opening, connectivity,
// not busy, StartMAG, OptionDpi, EndDoc, End, DocDuplex); none set is Ss. The first flag set counts.
Checkpoint CheckpointOfFlags(const int32_t flags[9]);
// "SS", "SE", "STARTMAG", "ENDDOC", "END", "DOCDUPLEX", "OPTIONDPI" for the lines of the data wait.
const char16_t* CheckpointTag(Checkpoint checkpoint);
bool IsConnectivityCheck(Checkpoint checkpoint);

// The codes with a persistence counter and a per-call raised flag, in the order of both arrays.
constexpr int32_t kPersistentCodes[10] = {38, 33, 42, 25, 26, 30, 32, 31, 45, 57};
// Index of the code in kPersistentCodes, -1 for another code.
int PersistentIndex(int32_t code);
// The status bit a persistent code's counter follows (code 38: ribbon bit with automatic selection off), and
// the counter's last value before it wraps to 0.
bool PersistentBitSet(int index, const PrinterStatus& status, bool automaticRibbon);
int32_t PersistentWrap(int index);

// What the code choice reads besides the status.
struct PrintCodeContext {
    bool sleep = false;           // the printer fell silent out of standby
    bool recoveryPending = false; // Se after a Retry-class error of this call: check every job-level line
    bool automaticRibbon = false; // the driver selects the ribbon automatically
    bool skip36 = false;          // OK given to code 36, 29 or 38 earlier in this call
    bool skip29 = false;
    bool skip38 = false;
    std::array<int32_t, 10> counters{}; // persistence counters (kPersistentCodes order)
    std::array<bool, 10> raised{};      // raised flags (kPersistentCodes order)
};

// The first matching print code of the checkpoint's list, -1 when the status shows nothing to stop for.
int32_t ChoosePrintCode(const PrinterStatus& status, Checkpoint checkpoint, const PrintCodeContext& context);

// How the alert of a print code is handled while it holds the job: which answers end its wait and what they
// do to the job. The values are the classes' numbers.
enum class AlertHandling {
    kNone = -1,           // codes 6 and 13 (never chosen) and unknown codes: nothing ends the wait
    kNoCommunication = 0, // 0, 1: goes on once the printer answers at the session opening's check
    kRetryCancel = 1,     // errors 2 to 5, 7, 9 to 12, 14, 34, 35, 47, 48, 50, 53, 55: stopped by Cancel, retried
    kCancel = 2,          // 8, 15 to 24, 27, 28, 37, 39, 41, 43, 44, 46, 49, 51, 52, 54: goes on when cleared
    kOkCancel = 3,        // 25, 26, 29, 36, 38: goes on with OK (or Retry), stopped by Cancel
    kOk = 4,              // 30 to 33, 42, 45, 57: goes on with OK; 33, 42, 45, 57 also by themselves
    kPrinterBusy = 5,     // 40: goes on once the printer's session is free
    kErrorCancel = 6,     // 56: an error without Retry
};
AlertHandling AlertHandlingOf(int32_t code);
// The handling's number (-1 to 6).
int HandlingClass(int32_t code);

// The buttons of the printer's own panel that answer the code's alert (when the printer reports them).
struct PanelAnswers {
    bool ok = false;
    bool cancel = false;
    bool retry = false;
};
PanelAnswers PanelAnswersOf(int32_t code);

// Codes whose end (by itself or by the user's answer) may mean a new ribbon: the ribbon is read again.
bool RecoveryRefreshesRibbon(int32_t code);
// Codes of the OK handling that end by themselves after a count of polls without an answer.
bool EndsWithAutomaticOk(int32_t code);

// Whether the code's own condition (the first bit of its condition) is still set in the status. Codes 36, 39
// and 41 are always still set.
bool IsConditionStillSet(int32_t code, const PrinterStatus& status);

// The message ID of the code (0 for an unknown code).
int32_t PrintCodeMessageId(int32_t code);

// The 11 integers of the job alert of the code: eventID, buttonID1 to 3, applicationID1 to 4, appCloseWnd1
// to 3.
std::array<int32_t, 11> AlertRow(int32_t code);

} // namespace quillon
