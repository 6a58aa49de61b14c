/*
 * Turns a raw printer status into one print code and answers how that code's alert looks, which
 * panel buttons answer it and when its condition has gone. CheckpointOfFlags first maps the
 * caller's flags to a checkpoint, and ChoosePrintCode then returns the first match, either from a
 * single test or from an ordered table. The resulting code is the key to all the other lookups:
 * handling, message, alert row, ribbon refresh. Nothing is remembered between calls, so the
 * persistence counters and raised flags come in through the context and must be kept up by the
 * caller.
 */
#include "StatusManager/PrintCodes.h"

namespace quillon {

namespace {

// True when any bit of the mask is set. The index is not range-checked, and the tables below reach
// up to byte 23.
bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

// Extra conditions of a check line besides its own bit.
enum Extra : uint32_t {
    kNone = 0,
    kB6Bit80Clear = 1u << 0,
    kB17Bit80Clear = 1u << 1,
    kB4Mask1EZero = 1u << 2,
    kB7Bit08Clear = 1u << 3,
    kAutomatic = 1u << 4,
    kNotAutomatic = 1u << 5,
    kFresh = 1u << 6, // persistence counter 0 and not raised in this call
    kNotSkipped = 1u << 7,
};

// The position in kCheckList is the priority, because the scan stops at the first line that holds;
// moving a line changes which of two simultaneous conditions is reported. Each code has one line,
// which IsConditionStillSet relies on to find its bit.
struct CheckLine {
    int byte;
    uint8_t mask;
    int32_t code;
    bool errorLevel; // checked at Se without recovery pending too
    uint32_t extra;
};

// Ss, and Se with recovery pending: every line; Se without recovery pending: the error-level lines only.
const CheckLine kCheckList[] = {
    {6, 0x01, 28, false, kNone},
    {6, 0x40, 29, false, kB6Bit80Clear | kNotSkipped},
    {6, 0x08, 30, false, kB6Bit80Clear | kFresh},
    {6, 0x20, 31, false, kB6Bit80Clear | kFresh},
    {5, 0x02, 32, false, kB6Bit80Clear | kFresh},
    {14, 0x80, 56, true, kNone},
    {23, 0x20, 50, true, kNone},
    {23, 0x10, 47, true, kNone},
    {23, 0x40, 48, true, kNone},
    {23, 0x08, 55, true, kNone},
    {23, 0x80, 53, true, kNone},
    {22, 0x10, 54, false, kNone},
    {22, 0x40, 51, false, kNone},
    {22, 0x08, 49, false, kB17Bit80Clear},
    {22, 0x20, 46, false, kB17Bit80Clear},
    {22, 0x80, 43, false, kB17Bit80Clear},
    {21, 0x40, 44, false, kB17Bit80Clear},
    {18, 0x80, 52, false, kNone},
    {12, 0x08, 34, true, kNone},
    {12, 0x01, 2, true, kNone},
    {13, 0x20, 35, true, kNone},
    {12, 0x04, 3, true, kNone},
    {12, 0x02, 4, true, kNone},
    {12, 0x20, 5, true, kNone},
    {13, 0x10, 14, true, kNone},
    {13, 0x80, 7, true, kNone},
    {13, 0x08, 9, true, kNone},
    {13, 0x04, 10, true, kNone},
    {13, 0x02, 11, true, kNone},
    {13, 0x01, 12, true, kNone},
    {8, 0x80, 57, false, kFresh},
    {9, 0x10, 15, true, kNone},
    {8, 0x04, 16, true, kNone},
    {9, 0x20, 19, false, kNone},
    {9, 0x02, 20, false, kNone},
    {10, 0x80, 37, false, kNone},
    {9, 0x08, 21, false, kNone},
    {9, 0x01, 22, false, kNone},
    {8, 0x02, 17, false, kNone},
    {8, 0x01, 18, false, kB4Mask1EZero},
    {9, 0x04, 23, false, kNone},
    {5, 0x10, 24, false, kAutomatic},
    {5, 0x10, 38, false, kNotAutomatic | kNotSkipped | kFresh},
    {7, 0x10, 25, false, kB7Bit08Clear | kFresh},
    {6, 0x04, 26, false, kB7Bit08Clear | kFresh},
    {7, 0x08, 27, false, kNone},
    {13, 0x40, 8, false, kNone},
    {21, 0x20, 45, false, kB17Bit80Clear | kFresh},
    {5, 0x08, 33, false, kFresh},
    {18, 0x01, 42, false, kFresh},
};

// Entries pair with kPersistentCodes by position, so both arrays must be reordered or extended
// together. Byte and mask repeat the code's line in kCheckList; if they differed, the counter
// would follow another condition than the one that raises the alert.
struct PersistentBit {
    int byte;
    uint8_t mask;
    int32_t wrap;
};
// kPersistentCodes order: 38, 33, 42, 25, 26, 30, 32, 31, 45, 57.
const PersistentBit kPersistentBits[10] = {
    {5, 0x10, 9},  {5, 0x08, 9},  {18, 0x01, 9}, {7, 0x10, 9},  {6, 0x04, 24},
    {6, 0x08, 49}, {5, 0x02, 49}, {6, 0x20, 49}, {21, 0x20, 9}, {8, 0x80, 49},
};

// All the extras of a line must hold together; a line with kNone passes at once. A failed extra
// only drops this line and the scan goes on, which is how one bit can serve two codes: byte 5 mask
// 0x10 gives 24 with automatic ribbon selection and may give 38 without it.
bool ExtraHolds(const CheckLine& line, const PrinterStatus& status, const PrintCodeContext& context) {
    const uint32_t extra = line.extra;
    if ((extra & kB6Bit80Clear) != 0 && Bit(status, 6, 0x80)) {
        return false;
    }
    if ((extra & kB17Bit80Clear) != 0 && Bit(status, 17, 0x80)) {
        return false;
    }
    // The whole field must be zero, not just one bit: 0x21 in byte 4 passes because 0x21 & 0x1E is
    // 0, while 0x04 blocks code 18.
    if ((extra & kB4Mask1EZero) != 0 && (status.rawStatus[4] & 0x1E) != 0) {
        return false;
    }
    if ((extra & kB7Bit08Clear) != 0 && Bit(status, 7, 0x08)) {
        return false;
    }
    if ((extra & kAutomatic) != 0 && !context.automaticRibbon) {
        return false;
    }
    if ((extra & kNotAutomatic) != 0 && context.automaticRibbon) {
        return false;
    }
    if ((extra & kNotSkipped) != 0 && ((line.code == 29 && context.skip29) || (line.code == 38 && context.skip38))) {
        return false;
    }
    if ((extra & kFresh) != 0) {
        const int index = PersistentIndex(line.code);
        // Holds back a soft warning already shown in this call or still being counted. A code
        // without a persistence index would pass here, so a new kFresh line also needs an entry in
        // kPersistentCodes.
        if (index >= 0 && (context.counters[index] != 0 || context.raised[index])) {
            return false;
        }
    }
    return true;
}

bool InList(int32_t code, std::initializer_list<int32_t> list) {
    for (int32_t entry : list) {
        if (entry == code) {
            return true;
        }
    }
    return false;
}

bool InRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

// Indexed directly by code, 0 to 57. Several codes share a message (24 and 38 both give 209), so a
// message ID cannot be turned back into a code.
const int32_t kMessageIds[58] = {
    201, 260, 231, 223, 235, 245, 200, 273, 217, 237, 239, 241, 243, 200, 271, 269, 229, 227, 225, 247,
    233, 221, 207, 282, 209, 213, 211, 215, 253, 251, 255, 249, 249, 219, 225, 221, 263, 265, 209, 267,
    276, 280, 278, 288, 290, 292, 294, 294, 296, 298, 300, 302, 304, 306, 308, 310, 312, 352,
};

} // namespace

Checkpoint CheckpointOfFlags(const int32_t flags[9]) {
    static const Checkpoint kOrder[9] = {Checkpoint::kSe,           Checkpoint::kConnectivityAtOpening,
                                         Checkpoint::kConnectivity, Checkpoint::kNotBusy,
                                         Checkpoint::kStartMag,     Checkpoint::kOptionDpi,
                                         Checkpoint::kEndDoc,       Checkpoint::kEnd,
                                         Checkpoint::kDocDuplex};
    // A null array counts as no flag set and gives Ss. With flags 4 and 6 both set, the result is
    // kStartMag and kEndDoc is ignored.
    if (flags != nullptr) {
        for (int i = 0; i < 9; ++i) {
            if (flags[i] != 0) {
                return kOrder[i];
            }
        }
    }
    return Checkpoint::kSs;
}

const char16_t* CheckpointTag(Checkpoint checkpoint) {
    switch (checkpoint) {
    case Checkpoint::kStartMag:
        return u"STARTMAG";
    case Checkpoint::kSe:
        return u"SE";
    case Checkpoint::kEndDoc:
        return u"ENDDOC";
    case Checkpoint::kEnd:
        return u"END";
    case Checkpoint::kDocDuplex:
        return u"DOCDUPLEX";
    case Checkpoint::kOptionDpi:
        return u"OPTIONDPI";
    // The not-busy and connectivity checkpoints have no tag of their own and also read SS.
    default:
        return u"SS";
    }
}

bool IsConnectivityCheck(Checkpoint checkpoint) {
    return checkpoint == Checkpoint::kConnectivity || checkpoint == Checkpoint::kConnectivityAtOpening;
}

int PersistentIndex(int32_t code) {
    for (int i = 0; i < 10; ++i) {
        if (kPersistentCodes[i] == code) {
            return i;
        }
    }
    return -1;
}

bool PersistentBitSet(int index, const PrinterStatus& status, bool automaticRibbon) {
    if (index < 0 || index >= 10) {
        return false;
    }
    const bool set = Bit(status, kPersistentBits[index].byte, kPersistentBits[index].mask);
    // With automatic selection on, the same ribbon bit belongs to code 24, which has no counter,
    // so code 38 must not count it.
    return kPersistentCodes[index] == 38 ? set && !automaticRibbon : set;
}

int32_t PersistentWrap(int index) {
    return index >= 0 && index < 10 ? kPersistentBits[index].wrap : 0;
}

int32_t ChoosePrintCode(const PrinterStatus& status, Checkpoint checkpoint, const PrintCodeContext& context) {
    // Comes before the checkpoint is looked at, since no bit of an invalid status may be read. For
    // this reason even the connectivity, EndDoc and End checkpoints, which otherwise give -1, can
    // return 0 or 1.
    if (status.valid == 0) {
        return context.sleep ? 1 : 0;
    }
    switch (checkpoint) {
    case Checkpoint::kNotBusy:
        return status.session != 0 ? 40 : -1;
    case Checkpoint::kDocDuplex:
        // Codes 39, 36 and 41 are raised when their bit is clear, the opposite of the table's
        // lines.
        return !Bit(status, 1, 0x10) ? 39 : -1;
    case Checkpoint::kStartMag:
        return !Bit(status, 1, 0x02) && !context.skip36 ? 36 : -1;
    case Checkpoint::kOptionDpi:
        return !Bit(status, 2, 0x04) ? 41 : -1;
    case Checkpoint::kConnectivity:
    case Checkpoint::kConnectivityAtOpening:
    case Checkpoint::kEndDoc:
    case Checkpoint::kEnd:
        return -1;
    case Checkpoint::kSs:
    case Checkpoint::kSe:
        break;
    }
    // Example: byte 6 is 0x01 and byte 23 is 0x20. At Ss the first line wins and gives 28; at Se
    // without recovery pending that line is skipped and the result is 50.
    const bool errorsOnly = checkpoint == Checkpoint::kSe && !context.recoveryPending;
    for (const CheckLine& line : kCheckList) {
        if (errorsOnly && !line.errorLevel) {
            continue;
        }
        if (Bit(status, line.byte, line.mask) && ExtraHolds(line, status, context)) {
            return line.code;
        }
    }
    return -1;
}

// The lists do not overlap, so the order of the tests does not matter. A new code must be added to
// one of them, or it falls through to kNone.
AlertHandling AlertHandlingOf(int32_t code) {
    if (code == 0 || code == 1) {
        return AlertHandling::kNoCommunication;
    }
    if (InRange(code, 2, 5) || code == 7 || InRange(code, 9, 12) || InList(code, {14, 34, 35, 47, 48, 50, 53, 55})) {
        return AlertHandling::kRetryCancel;
    }
    if (code == 8 || InRange(code, 15, 24) || InList(code, {27, 28, 37, 39, 41, 43, 44, 46, 49, 51, 52, 54})) {
        return AlertHandling::kCancel;
    }
    if (InList(code, {25, 26, 29, 36, 38})) {
        return AlertHandling::kOkCancel;
    }
    if (InList(code, {30, 31, 32, 33, 42, 45, 57})) {
        return AlertHandling::kOk;
    }
    if (code == 40) {
        return AlertHandling::kPrinterBusy;
    }
    if (code == 56) {
        return AlertHandling::kErrorCancel;
    }
    return AlertHandling::kNone;
}

int HandlingClass(int32_t code) {
    // Relies on the explicit values in the enum; renumbering them changes the result.
    return static_cast<int>(AlertHandlingOf(code));
}

PanelAnswers PanelAnswersOf(int32_t code) {
    PanelAnswers answers;
    switch (AlertHandlingOf(code)) {
    case AlertHandling::kRetryCancel:
        answers.cancel = true;
        answers.retry = true;
        break;
    case AlertHandling::kErrorCancel:
        answers.cancel = true;
        break;
    case AlertHandling::kCancel:
        answers.cancel = code != 24 && code != 39;
        break;
    case AlertHandling::kOkCancel:
        // All three answers are set together for 25, 26 and 29; 36 and 38 take no answer from the
        // panel.
        answers.ok = answers.cancel = answers.retry = InList(code, {25, 26, 29});
        break;
    case AlertHandling::kOk:
        answers.ok = code == 32;
        break;
    default:
        break;
    }
    return answers;
}

bool RecoveryRefreshesRibbon(int32_t code) {
    // Cuts across the handlings: 3, 4 and 35 are retry errors, 33 is an OK warning and the others
    // are of the cancel handling.
    return InList(code, {3, 4, 35, 8, 20, 21, 22, 24, 37, 33});
}

bool EndsWithAutomaticOk(int32_t code) {
    return InList(code, {33, 42, 45, 57});
}

// Tests the bare bit and leaves the extras out on purpose of the wait: a kFresh code stops being
// choosable once raised, so asking ChoosePrintCode again would make a condition look cleared while
// its bit is still set. Codes without a table line, such as 0 and 1, give false. status.valid is
// not looked at here.
bool IsConditionStillSet(int32_t code, const PrinterStatus& status) {
    // These codes have no line in kCheckList; without this test they would fall through to false
    // and count as cleared at once.
    if (code == 36 || code == 39 || code == 41) {
        return true;
    }
    if (code == 40) {
        return status.session != 0;
    }
    for (const CheckLine& line : kCheckList) {
        if (line.code == code) {
            return Bit(status, line.byte, line.mask);
        }
    }
    return false;
}

int32_t PrintCodeMessageId(int32_t code) {
    // The bounds match the size of kMessageIds and must grow with it.
    return code >= 0 && code <= 57 ? kMessageIds[code] : 0;
}

// The buttons are listed here separately from AlertHandlingOf, so a change of handling does not
// change them: 36 has the OK/Cancel handling but shows Retry and Cancel. Example: code 2 gives
// 231, 22, 19, 16, 5, 2, 3, -1, 0, 1, 1.
std::array<int32_t, 11> AlertRow(int32_t code) {
    if (code == 57) {
        return {352, 13, -1, -1, 1, -1, -1, -1, 1, 1, 1};
    }
    // Default for the codes not listed below: Cancel as the only answer button, with no third
    // application. An unknown code also gets this row, with event ID 0.
    int32_t button2 = 16;
    int32_t button3 = -1;
    int32_t third = -1;
    if (InRange(code, 2, 7) || InRange(code, 9, 12) || InList(code, {14, 34, 35, 36, 47, 48, 50, 53, 55})) {
        button2 = 19; // Retry, Cancel
        button3 = 16;
        third = 3;
    } else if (InList(code, {25, 26, 29, 38})) {
        button2 = 13; // OK, Cancel
        button3 = 16;
        third = 3;
    } else if (InRange(code, 30, 33) || code == 42 || code == 45) {
        button2 = 13; // OK
    }
    return {PrintCodeMessageId(code), 22, button2, button3, 5, 2, third, -1, 0, 1, 1};
}

} // namespace quillon
