#pragma once
// The firmware download commands as KyvCom frames them, ready to be written in one block on the printer link.
//
// Firmware block:          ESC "Df;" length ";" data ";" checksum CR "."
// Targeted firmware block: ESC "Dfs;" length ";" target ";" data CR "."
// The length is the number of data bytes in decimal; the checksum byte is the XOR of the data bytes alone
// (the header is not included; 0 for no data). Data bytes are sent unchanged, CR, ESC and zero included.
#include <cstdint>
#include <string>

namespace kyvcom {

// The XOR of all bytes, starting from 0.
uint8_t XorChecksum(const std::string& data);

std::string BuildFirmwareBlock(const std::string& data);
std::string BuildTargetedFirmwareBlock(const std::string& data, char target);

} // namespace kyvcom
