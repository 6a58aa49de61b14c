#pragma once
// The two ways the suite reads a printer's status out of an answer, written here from their protocol rules
// and independent of the emulator's code, so the tests check the emulator's bytes against what the readers
// expect.
#include <array>
#include <cstdint>
#include <string>

namespace emutest {

// Byte-wise reader: text, zero, then at fixed offsets from the byte after the zero: 0x10 at 2, raw bytes
// 0-15 at 3, 0x02 at 19, session at 20-21, and extension words behind 0x04 markers at 22, 27, 32, 37, read
// only while raw byte 0 bit 0x08 and then bit 0x80 of raw bytes 16, 20, 24 announce them.
struct RawStatusRecord {
    bool valid = false;
    bool noStatus = false;
    std::array<uint8_t, 32> raw{};
    int session = -1;
};
RawStatusRecord ParseRawStatus(const std::string& buffer);

// Block reader: the frame starts 3 bytes after the text's end; blocks of a length byte and that many bytes:
// 16 word bytes, 2 session bytes, then up to four 4-byte extension blocks until a zero length.
struct FrameStatus {
    bool hasFrame = false; // something followed the text
    bool valid = false;    // the frame decoded
    uint32_t config = 0, info = 0, warning = 0, error = 0;
    uint32_t ext[4] = {0, 0, 0, 0};
    int extCount = 0; // extension words actually found in the frame
    uint16_t sessionId = 0;
};
FrameStatus ParseFrame(const std::string& buffer);

} // namespace emutest
