// The device manager library's decoders over the raw bytes: each decoder's bit and polarity, and the order in
// which the printer state is classified.
#include "DeviceStatusDecoders.h"

#include <gtest/gtest.h>

using namespace KyvMclInternal;
using printerstatus::RawStatus;

// Runs each decoder on three statuses: all bits clear, only its own bit set, and all bits but its
// own set. Together they catch a wrong byte, a wrong mask and a swapped polarity.
TEST(PrinterStatusDecodersTest, EachDecoderReadsItsBit) {
    struct Decoder {
        const char* name;
        int (*decode)(const RawStatus&);
        size_t byte;
        uint8_t mask;
        // The decoder's answer when its bit is 1; with the bit clear it must give the opposite, 1
        // - whenSet. IsRibbonLow has 0 here, so an all-zero status reads as ribbon low.
        int whenSet;
    };
    const Decoder decoders[] = {
        {"IsFlipoverOptionDetected", StatusIsFlipoverOptionDetected, 1, 0x10, 0},
        {"IsMagOptionDetected", StatusIsMagOptionDetected, 1, 0x02, 0},
        {"IsRibbonLow", StatusIsRibbonLow, 4, 0x08, 0},
        {"IsFeederEmpty", StatusIsFeederEmpty, 8, 0x01, 0},
        {"IsWaitingManualDuvoInsertion", StatusIsWaitingManualDuvoInsertion, 8, 0x02, 0},
        {"IsWaitingManualDuvoEjection", StatusIsWaitingManualDuvoEjection, 8, 0x04, 0},
        {"IsRibbonDetected", StatusIsRibbonDetected, 9, 0x01, 1},
        {"IsCoverOpened", StatusIsCoverOpened, 9, 0x02, 0},
        {"IsEndOfRibbon", StatusIsEndOfRibbon, 9, 0x08, 0},
        {"IsRibbonWellDefined", StatusIsRibbonWellDefined, 13, 0x40, 1},
    };
    for (const Decoder& d : decoders) {
        SCOPED_TRACE(d.name);
        RawStatus raw{};
        EXPECT_EQ(d.decode(raw), 1 - d.whenSet);
        raw[d.byte] = d.mask;
        EXPECT_EQ(d.decode(raw), d.whenSet);
        // Every other bit of the 32 bytes set: the decoder still reads only its own.
        raw.fill(0xFF);
        // For mask 0x08 the byte becomes 0xF7. The cast is there because ~ works on int.
        raw[d.byte] = static_cast<uint8_t>(~d.mask);
        EXPECT_EQ(d.decode(raw), 1 - d.whenSet);
    }
}

TEST(PrinterStatusDecodersTest, PrinterStateClassification) {
    struct Case {
        uint8_t byte7, byte12, byte13;
        int stateCode;
        int result;
    };
    // Several rows set competing bits to pin down which wins. Byte 12 value 0x08 gives code 2
    // although byte 13 is 0xFF, and 0x0F, 0x07, 0x03 and 0x01 in byte 13 give 7, 8, 9 and 10, so
    // the highest of those bits decides. The last row shows that 0xD0 in both bytes raises no
    // code; the result then follows byte 7, here 1.
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0, 0},  {0x01, 0x00, 0x00, 0, 1}, {0x01, 0x21, 0x00, 5, 2}, {0x00, 0x08, 0xFF, 2, 2},
        {0x00, 0x01, 0x20, 5, 2},  {0x00, 0x04, 0x20, 6, 2}, {0x00, 0x24, 0x00, 3, 2}, {0x00, 0x22, 0x00, 4, 2},
        {0x00, 0x20, 0x0F, 1, 2},  {0x00, 0x00, 0x0F, 7, 2}, {0x00, 0x00, 0x07, 8, 2}, {0x00, 0x00, 0x03, 9, 2},
        {0x01, 0x00, 0x01, 10, 2}, {0x01, 0xD0, 0xD0, 0, 1},
    };
    for (const Case& c : cases) {
        // The casts make the bytes print as numbers; a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "12=" << int(c.byte12) << " 13=" << int(c.byte13));
        RawStatus raw{};
        raw[7] = c.byte7;
        raw[12] = c.byte12;
        raw[13] = c.byte13;
        // Starts at a value that no row expects, so the rows with code 0 prove that the function
        // writes it.
        int code = -1;
        EXPECT_EQ(StatusClassifyPrinterState(raw, &code), c.result);
        EXPECT_EQ(code, c.stateCode);
    }
}
