/*
 * Wraps data bytes in one of two firmware commands, each built as a single string with the decimal
 * length in front. Only the plain form calls XorChecksum; the targeted one carries a target
 * character and no checksum.
 */
#include "FirmwareBlock.h"

namespace kyvcom {

namespace {
constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kFullStop = 0x2E;
} // namespace

uint8_t XorChecksum(const std::string& data) {
    uint8_t checksum = 0;
    for (unsigned char c : data) {
        checksum ^= c;
    }
    return checksum;
}

// The data "AB" gives ESC, "Df;2;AB;", the byte 0x03 (0x41 ^ 0x42), CR and ".".
std::string BuildFirmwareBlock(const std::string& data) {
    std::string block;
    block.reserve(data.size() + 32);
    block += kEsc;
    block += "Df;" + std::to_string(data.size()) + ";";
    block += data;
    block += ';';
    block += static_cast<char>(XorChecksum(data));
    block += kCr;
    block += kFullStop;
    return block;
}

std::string BuildTargetedFirmwareBlock(const std::string& data, char target) {
    std::string block;
    // 32 bytes cover the frame even with a length of 20 digits, which makes 30.
    block.reserve(data.size() + 32);
    block += kEsc;
    block += "Dfs;" + std::to_string(data.size()) + ";";
    block += target;
    block += ';';
    block += data;
    block += kCr;
    block += kFullStop;
    return block;
}

} // namespace kyvcom
