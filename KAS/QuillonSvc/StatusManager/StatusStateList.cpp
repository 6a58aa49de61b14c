// The printer state codes: which code an online printer's raw status shows, and each code's criticity level
// (2 inactive, 10 ready or information, 15 warning, 30 error) and message ID.
#include "StatusManager/StatusManager.h"

namespace quillon {

namespace {

const StatusStateEntry kStates[69] = {
    {2, 201},  {10, 206}, {30, 231}, {30, 223}, {30, 235}, {30, 245}, {30, 200}, {30, 273}, {15, 217}, {30, 237},
    {30, 239}, {30, 241}, {30, 243}, {15, 200}, {30, 271}, {15, 269}, {15, 229}, {15, 227}, {15, 225}, {15, 247},
    {15, 233}, {15, 221}, {15, 207}, {15, 282}, {15, 209}, {15, 213}, {15, 211}, {30, 215}, {15, 253}, {15, 251},
    {15, 255}, {10, 249}, {10, 249}, {10, 219}, {10, 205}, {10, 257}, {10, 204}, {10, 203}, {10, 262}, {30, 225},
    {30, 221}, {15, 263}, {15, 265}, {15, 209}, {2, 200},  {15, 267}, {10, 275}, {15, 276}, {15, 280}, {15, 278},
    {2, 284},  {10, 285}, {10, 286}, {10, 287}, {15, 288}, {15, 290}, {10, 292}, {15, 294}, {30, 294}, {30, 296},
    {15, 298}, {30, 300}, {15, 302}, {15, 304}, {30, 306}, {15, 308}, {30, 310}, {30, 312}, {15, 352},
};

} // namespace

StatusStateEntry GetStatusStateEntry(int32_t code) {
    if (code < 0 || code > 68) {
        return {0, 0};
    }
    return kStates[code];
}

namespace {

// Conditions of a state rule besides its bit.
enum Extra : uint32_t {
    kNone = 0,
    kWhenClear = 1u << 0,     // the rule's bit is clear (not set)
    kBusy = 1u << 1,          // the printer's session is taken (a rule without a bit)
    kNoRibbonCheck = 1u << 2, // byte 17 bit 0x80 clear
    kB6Bit80Clear = 1u << 3,
    kB7Bit08Clear = 1u << 4,
    kB4Mask1EZero = 1u << 5,
};

// One line of the state list: the raw byte and bit it looks at (byte -1: none), the print code whose job
// condition must be set too (0: none), further conditions, and the state code.
struct StateRule {
    int byte;
    uint8_t mask;
    int32_t job;
    uint32_t extra;
    int32_t code;
};

// First match wins. The rules with a job condition show what a held job's alert is waiting for.
const StateRule kStateRules[] = {
    {5, 0x20, 0, kNone, 1},
    {-1, 0, 40, kBusy, 47},
    {1, 0x10, 39, kWhenClear, 45},
    {1, 0x02, 36, kWhenClear, 41},
    {2, 0x04, 41, kWhenClear, 48},
    {21, 0x08, 0, kNone, 52},
    {7, 0x20, 0, kNone, 35},
    {21, 0x04, 0, kNone, 53},
    {7, 0x02, 0, kNone, 38},
    {6, 0x01, 0, kNone, 28},
    {6, 0x40, 0, kB6Bit80Clear, 29},
    {6, 0x08, 30, kNone, 30},
    {6, 0x20, 31, kNone, 31},
    {5, 0x02, 32, kNone, 32},
    {14, 0x80, 0, kNone, 67},
    {23, 0x20, 0, kNone, 61},
    {23, 0x10, 0, kNone, 58},
    {23, 0x40, 0, kNone, 59},
    {23, 0x08, 0, kNone, 66},
    {23, 0x80, 0, kNone, 64},
    {22, 0x10, 0, kNone, 65},
    {22, 0x40, 0, kNone, 62},
    {22, 0x08, 0, kNoRibbonCheck, 60},
    {22, 0x20, 0, kNoRibbonCheck, 57},
    {22, 0x80, 0, kNoRibbonCheck, 54},
    {21, 0x40, 0, kNoRibbonCheck, 55},
    {18, 0x80, 0, kNone, 63},
    {12, 0x08, 0, kNone, 39},
    {12, 0x01, 0, kNone, 2},
    {13, 0x20, 0, kNone, 40},
    {12, 0x04, 0, kNone, 3},
    {12, 0x02, 0, kNone, 4},
    {12, 0x20, 0, kNone, 5},
    {13, 0x10, 0, kNone, 14},
    {13, 0x80, 0, kNone, 7},
    {13, 0x08, 0, kNone, 9},
    {13, 0x04, 0, kNone, 10},
    {13, 0x02, 0, kNone, 11},
    {13, 0x01, 0, kNone, 12},
    {8, 0x80, 57, kNone, 68},
    {9, 0x10, 0, kNone, 15},
    {8, 0x04, 0, kNone, 16},
    {9, 0x20, 0, kNone, 19},
    {9, 0x02, 0, kNone, 20},
    {10, 0x80, 0, kNone, 42},
    {9, 0x08, 0, kNone, 21},
    {9, 0x01, 0, kNone, 22},
    {8, 0x02, 0, kNone, 17},
    {8, 0x01, 0, kB4Mask1EZero, 18},
    {9, 0x04, 0, kNone, 23},
    {5, 0x10, 24, kNone, 24},
    {5, 0x10, 38, kNone, 43},
    {7, 0x10, 25, kNone, 25},
    {6, 0x04, 26, kNone, 26},
    {7, 0x08, 27, kNone, 27},
    {13, 0x40, 0, kB7Bit08Clear, 8},
    {21, 0x20, 45, kNoRibbonCheck, 56},
    {5, 0x08, 33, kNone, 33},
    {18, 0x01, 42, kNone, 49},
    {7, 0x40, 0, kNone, 34},
    {17, 0x02, 0, kNone, 51},
    {7, 0x80, 0, kNone, 36},
};

bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

bool JobCondition(const bool jobConditions[16], int32_t printCode) {
    for (int i = 0; i < 16; ++i) {
        if (kJobConditionCodes[i] == printCode) {
            return jobConditions[i];
        }
    }
    return false;
}

bool ExtraHolds(uint32_t extra, const PrinterStatus& status) {
    return ((extra & kBusy) == 0 || status.session != 0) && ((extra & kNoRibbonCheck) == 0 || !Bit(status, 17, 0x80)) &&
           ((extra & kB6Bit80Clear) == 0 || !Bit(status, 6, 0x80)) &&
           ((extra & kB7Bit08Clear) == 0 || !Bit(status, 7, 0x08)) &&
           ((extra & kB4Mask1EZero) == 0 || (status.rawStatus[4] & 0x1E) == 0);
}

bool RuleMatches(const StateRule& rule, const PrinterStatus& status, const bool jobConditions[16]) {
    if (rule.byte >= 0 && Bit(status, rule.byte, rule.mask) == ((rule.extra & kWhenClear) != 0)) {
        return false;
    }
    return (rule.job == 0 || JobCondition(jobConditions, rule.job)) && ExtraHolds(rule.extra, status);
}

} // namespace

int32_t ChooseOnlineStateCode(const PrinterStatus& status, const bool jobConditions[16], bool optionsChanged) {
    for (const StateRule& rule : kStateRules) {
        if (RuleMatches(rule, status, jobConditions)) {
            return rule.code;
        }
    }
    return optionsChanged ? 46 : 37;
}

} // namespace quillon
