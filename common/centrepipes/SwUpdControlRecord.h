#pragma once
// The record of the software-update control pipe "\\.\pipe\ChkSwUpdExtCom" + suffix (flow 6), 12 bytes:
// command, argument, result, each a signed 32-bit little-endian integer. Commands: 1 enable the
// software-update check, 2 disable it, 3 exclude the update offered now (argument 0). The request's result is
// 0; the answer's result is non-zero when the service did it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace centrepipes {

constexpr int32_t kSwUpdCommandEnable = 1;
constexpr int32_t kSwUpdCommandDisable = 2;
constexpr int32_t kSwUpdCommandExclude = 3;

constexpr size_t kSwUpdControlRecordSize = 12;

struct SwUpdControlRecord {
    int32_t command = 0;  // offset 0
    int32_t argument = 0; // offset 4
    int32_t result = 0;   // offset 8

    std::array<uint8_t, kSwUpdControlRecordSize> Encode() const;
    // Reads 12 bytes.
    static SwUpdControlRecord Decode(const uint8_t* bytes);
};

} // namespace centrepipes
