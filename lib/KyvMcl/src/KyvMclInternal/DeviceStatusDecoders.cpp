/*
 * Translates single bits of the raw status bytes into the integers the library answers with. The
 * yes/no decoders share one mapping helper and differ only in byte, mask and the value for a set
 * bit, while the printer state comes from a search through an ordered table.
 */
#include "DeviceStatusDecoders.h"

#include <cstdint>

namespace KyvMclInternal {

namespace {

// whenSet must be 0 or 1, because a clear bit gives 1 - whenSet. With mask 0x08 and whenSet 0, a
// byte of 0x08 gives 0 and a byte of 0x00 gives 1.
int MapBit(const printerstatus::RawStatus& raw, size_t byte, uint8_t mask, int whenSet) {
    return (raw[byte] & mask) != 0 ? whenSet : 1 - whenSet;
}

struct StateBit {
    size_t byte;
    uint8_t mask;
    int stateCode;
};

// Tested in this order; the first set bit gives the state.
constexpr StateBit kStateBits[] = {
    {12, 0x08, 2}, {12, 0x01, 5}, {13, 0x20, 6}, {12, 0x04, 3}, {12, 0x02, 4},
    {12, 0x20, 1}, {13, 0x08, 7}, {13, 0x04, 8}, {13, 0x02, 9}, {13, 0x01, 10},
};

} // namespace

int StatusIsFlipoverOptionDetected(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 1, 0x10, 0);
}
int StatusIsMagOptionDetected(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 1, 0x02, 0);
}
int StatusIsRibbonLow(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 4, 0x08, 0);
}
int StatusIsFeederEmpty(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 8, 0x01, 0);
}
int StatusIsWaitingManualDuvoInsertion(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 8, 0x02, 0);
}
int StatusIsWaitingManualDuvoEjection(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 8, 0x04, 0);
}
int StatusIsRibbonDetected(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 9, 0x01, 1);
}
int StatusIsCoverOpened(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 9, 0x02, 0);
}
int StatusIsEndOfRibbon(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 9, 0x08, 0);
}
int StatusIsRibbonWellDefined(const printerstatus::RawStatus& raw) {
    return MapBit(raw, 13, 0x40, 1);
}

int StatusClassifyPrinterState(const printerstatus::RawStatus& raw, int* stateCode) {
    int code = 0;
    // Table order, not bit order, decides between several set bits. With byte 12 = 0x09 both 0x08
    // and 0x01 are set; the 0x08 entry stands first, so the code is 2 and not 5.
    for (const StateBit& bit : kStateBits) {
        if ((raw[bit.byte] & bit.mask) != 0) {
            code = bit.stateCode;
            break;
        }
    }
    if (stateCode != nullptr) {
        *stateCode = code;
    }
    if (code != 0) {
        return 2;
    }
    return (raw[7] & 0x01) != 0 ? 1 : 0;
}

} // namespace KyvMclInternal
