// The firmware download blocks as KyvCom writes them.
#include "FirmwareBlock.h"

#include <gtest/gtest.h>

using namespace kyvcom;

TEST(KyvComFirmwareBlockTest, ChecksumCoversTheDataAloneAndRawBytesPassUnchanged) {
    // Data holding CR, ESC and zero, and a checksum that is itself CR.
    const std::string data("\x01\x0d\x1b\x00\x02", 5);
    const uint8_t checksum = 0x01 ^ 0x0d ^ 0x1b ^ 0x00 ^ 0x02;
    const std::string block = BuildFirmwareBlock(data);
    EXPECT_EQ(block, std::string("\x1b"
                                 "Df;5;") +
                         data + ";" + static_cast<char>(checksum) + "\r.");
    // Four bytes more than header and data: ";", the checksum, CR and ".".
    EXPECT_EQ(block.size(), std::string("\x1b"
                                        "Df;5;")
                                    .size() +
                                data.size() + 4);

    const std::string zeroSum("\x0d\x0d", 2);
    EXPECT_EQ(XorChecksum(zeroSum), 0);
    EXPECT_EQ(BuildFirmwareBlock(zeroSum).substr(8), std::string(";\0\r.", 4));
}

TEST(KyvComFirmwareBlockTest, TargetedBlockHasNoChecksum) {
    EXPECT_EQ(BuildTargetedFirmwareBlock("abc", '1'), "\x1b"
                                                      "Dfs;3;1;abc\r.");
}
