#pragma once
// The centre service's software-update control record and the flow number of its control pipe.
//
// Wire (12 bytes): command, argument, result, each a signed 32-bit little-endian integer. Commands: 1 enable
// the software-update check, 2 disable it, 3 exclude the update offered now (argument 0). The request's
// result is 0; the answer's result is non-zero when the service did it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace swupdcheck {

// The 4-byte (little-endian) flow number a client writes first on the control pipe.
constexpr int32_t kSwUpdControlFlow = 6;

constexpr int32_t kCommandEnable = 1;
constexpr int32_t kCommandDisable = 2;
constexpr int32_t kCommandExclude = 3;

constexpr size_t kSwUpdControlRecordSize = 12;

struct SwUpdControlRecord {
    int32_t command = 0;
    int32_t argument = 0;
    int32_t result = 0;

    std::array<uint8_t, kSwUpdControlRecordSize> Encode() const;
    static SwUpdControlRecord Decode(const uint8_t* bytes);
};

// A 32-bit value as 4 little-endian bytes, and back.
std::array<uint8_t, 4> EncodeInt32(int32_t value);
int32_t DecodeInt32(const uint8_t* bytes);

} // namespace swupdcheck
