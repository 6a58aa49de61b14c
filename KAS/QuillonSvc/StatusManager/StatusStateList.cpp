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

int32_t ChooseOnlineStateCode(const PrinterStatus& status, const bool jobConditions[16], bool optionsChanged) {
    const auto bit = [&status](int index, uint8_t mask) { return (status.rawStatus[index] & mask) != 0; };
    const auto job = [jobConditions](int32_t code) {
        for (int i = 0; i < 16; ++i) {
            if (kJobConditionCodes[i] == code) {
                return jobConditions[i];
            }
        }
        return false;
    };
    const bool noRibbonCheck = !bit(17, 0x80);
    if (bit(5, 0x20))
        return 1;
    if (status.session != 0 && job(40))
        return 47;
    if (!bit(1, 0x10) && job(39))
        return 45;
    if (!bit(1, 0x02) && job(36))
        return 41;
    if (!bit(2, 0x04) && job(41))
        return 48;
    if (bit(21, 0x08))
        return 52;
    if (bit(7, 0x20))
        return 35;
    if (bit(21, 0x04))
        return 53;
    if (bit(7, 0x02))
        return 38;
    if (bit(6, 0x01))
        return 28;
    if (bit(6, 0x40) && !bit(6, 0x80))
        return 29;
    if (bit(6, 0x08) && job(30))
        return 30;
    if (bit(6, 0x20) && job(31))
        return 31;
    if (bit(5, 0x02) && job(32))
        return 32;
    if (bit(14, 0x80))
        return 67;
    if (bit(23, 0x20))
        return 61;
    if (bit(23, 0x10))
        return 58;
    if (bit(23, 0x40))
        return 59;
    if (bit(23, 0x08))
        return 66;
    if (bit(23, 0x80))
        return 64;
    if (bit(22, 0x10))
        return 65;
    if (bit(22, 0x40))
        return 62;
    if (bit(22, 0x08) && noRibbonCheck)
        return 60;
    if (bit(22, 0x20) && noRibbonCheck)
        return 57;
    if (bit(22, 0x80) && noRibbonCheck)
        return 54;
    if (bit(21, 0x40) && noRibbonCheck)
        return 55;
    if (bit(18, 0x80))
        return 63;
    if (bit(12, 0x08))
        return 39;
    if (bit(12, 0x01))
        return 2;
    if (bit(13, 0x20))
        return 40;
    if (bit(12, 0x04))
        return 3;
    if (bit(12, 0x02))
        return 4;
    if (bit(12, 0x20))
        return 5;
    if (bit(13, 0x10))
        return 14;
    if (bit(13, 0x80))
        return 7;
    if (bit(13, 0x08))
        return 9;
    if (bit(13, 0x04))
        return 10;
    if (bit(13, 0x02))
        return 11;
    if (bit(13, 0x01))
        return 12;
    if (bit(8, 0x80) && job(57))
        return 68;
    if (bit(9, 0x10))
        return 15;
    if (bit(8, 0x04))
        return 16;
    if (bit(9, 0x20))
        return 19;
    if (bit(9, 0x02))
        return 20;
    if (bit(10, 0x80))
        return 42;
    if (bit(9, 0x08))
        return 21;
    if (bit(9, 0x01))
        return 22;
    if (bit(8, 0x02))
        return 17;
    if (bit(8, 0x01) && (status.rawStatus[4] & 0x1E) == 0)
        return 18;
    if (bit(9, 0x04))
        return 23;
    if (bit(5, 0x10) && job(24))
        return 24;
    if (bit(5, 0x10) && job(38))
        return 43;
    if (bit(7, 0x10) && job(25))
        return 25;
    if (bit(6, 0x04) && job(26))
        return 26;
    if (bit(7, 0x08) && job(27))
        return 27;
    if (bit(13, 0x40) && !bit(7, 0x08))
        return 8;
    if (bit(21, 0x20) && job(45) && noRibbonCheck)
        return 56;
    if (bit(5, 0x08) && job(33))
        return 33;
    if (bit(18, 0x01) && job(42))
        return 49;
    if (bit(7, 0x40))
        return 34;
    if (bit(17, 0x02))
        return 51;
    if (bit(7, 0x80))
        return 36;
    return optionsChanged ? 46 : 37;
}

} // namespace quillon
