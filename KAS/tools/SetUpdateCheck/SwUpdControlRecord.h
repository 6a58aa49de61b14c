#pragma once
// The centre service's software-update control record and the flow number of its control pipe, as the tool
// names them; the layout is defined once in centrepipes/SwUpdControlRecord.h.
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SwUpdControlRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace swupdcheck {

// The 4-byte (little-endian) flow number a client writes first on the control pipe.
constexpr int32_t kSwUpdControlFlow = centrepipes::kFlowUpdateControl;

constexpr int32_t kCommandEnable = centrepipes::kSwUpdCommandEnable;
constexpr int32_t kCommandDisable = centrepipes::kSwUpdCommandDisable;
constexpr int32_t kCommandExclude = centrepipes::kSwUpdCommandExclude;

using centrepipes::kSwUpdControlRecordSize;
using centrepipes::SwUpdControlRecord;

// A 32-bit value as 4 little-endian bytes, and back.
std::array<uint8_t, 4> EncodeInt32(int32_t value);
int32_t DecodeInt32(const uint8_t* bytes);

} // namespace swupdcheck
