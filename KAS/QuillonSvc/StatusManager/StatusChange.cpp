/*
 * Compares two raw status blocks through a table of byte positions and masks and stops at the
 * first monitored bit that differs.
 */
#include "StatusManager/StatusChange.h"

namespace utility {

namespace {
struct MonitoredByte {
    size_t index;
    uint8_t mask;
};
constexpr MonitoredByte kMonitored[] = {{1, 0x12},  {2, 0x04},  {5, 0x3A},  {6, 0xED},  {7, 0xFA},  {8, 0x07},
                                        {9, 0x3F},  {10, 0x80}, {12, 0x2F}, {13, 0xFF}, {14, 0x80}, {17, 0x02},
                                        {18, 0x81}, {21, 0x6C}, {22, 0xF8}, {23, 0xF8}};
} // namespace

int IsStatusChanged(const uint8_t* raw, const quillon::PrinterStatus& status) {
    if (raw == nullptr) {
        return 0;
    }
    for (const MonitoredByte& byte : kMonitored) {
        // XOR leaves the differing bits and the mask drops unmonitored ones: at index 1 (0x12), a
        // flip of 0x01 gives 0.
        if (((raw[byte.index] ^ status.rawStatus[byte.index]) & byte.mask) != 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace utility
