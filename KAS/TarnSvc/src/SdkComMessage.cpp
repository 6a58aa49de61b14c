/*
 * Converts a message record to and from a byte image of fixed size. Encode and Decode share one
 * table of byte offsets, so a field that moves in the table moves for both directions. Integers go
 * through the little-endian helpers, while the data and raw status blocks are copied as they are.
 * The suffix is the one field of variable length, and it is held in a fixed area of 16-bit units.
 */
#include "SdkComMessage.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace Tarn {

namespace {

constexpr size_t kOffsetAction = 0;
constexpr size_t kOffsetRefreshSelector = 4;
constexpr size_t kOffsetSession = 8;
constexpr size_t kOffsetReserved1 = 12;
// Eight bytes wide, the only 64-bit field: its low half is at 16 and its high half at 20.
constexpr size_t kOffsetSessionTimeout = 16;
constexpr size_t kOffsetCommandTimeout = 24;
constexpr size_t kOffsetSessionFlag = 28;
constexpr size_t kOffsetIterationCount = 32;
// The data block has 1024 bytes up to kOffsetTotalSize; a larger kSdkDataChunkSize would run into
// the fields behind it.
constexpr size_t kOffsetData = 36;
constexpr size_t kOffsetTotalSize = 1060;
constexpr size_t kOffsetChunkSize = 1064;
constexpr size_t kOffsetReserved2 = 1068;
constexpr size_t kOffsetRawStatus = 1072;
constexpr size_t kOffsetStatusArgument1 = 1104;
constexpr size_t kOffsetStatusArgument2 = 1108;
// 64 bytes up to kOffsetResult, room for 32 UTF-16 units.
constexpr size_t kOffsetSuffix = 1112;
constexpr size_t kOffsetResult = 1176;
constexpr size_t kOffsetErrorCode = 1180;

void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t value) { WriteLe32(out.data(), offset, value); }

} // namespace

std::vector<uint8_t> SdkComMessage::Encode() const {
    // Zero filling matters: bytes that no field writes, such as the rest of the suffix area, go
    // out as zero.
    std::vector<uint8_t> out(kSdkComMessageSize, 0);
    Put32(out, kOffsetAction, static_cast<uint32_t>(action));
    Put32(out, kOffsetRefreshSelector, static_cast<uint32_t>(refreshSelector));
    Put32(out, kOffsetSession, static_cast<uint32_t>(session));
    Put32(out, kOffsetReserved1, static_cast<uint32_t>(reserved1));
    Put32(out, kOffsetSessionTimeout, static_cast<uint32_t>(sessionTimeout));
    // A timeout of 0x100000002 is stored as 2 in the low word and 1 in this high word.
    Put32(out, kOffsetSessionTimeout + 4, static_cast<uint32_t>(sessionTimeout >> 32));
    Put32(out, kOffsetCommandTimeout, static_cast<uint32_t>(commandTimeout));
    Put32(out, kOffsetSessionFlag, static_cast<uint32_t>(sessionFlag));
    Put32(out, kOffsetIterationCount, static_cast<uint32_t>(iterationCount));
    std::memcpy(out.data() + kOffsetData, data, kSdkDataChunkSize);
    Put32(out, kOffsetTotalSize, totalSize);
    Put32(out, kOffsetChunkSize, chunkSize);
    Put32(out, kOffsetReserved2, static_cast<uint32_t>(reserved2));
    std::memcpy(out.data() + kOffsetRawStatus, rawStatus, kSdkRawStatusSize);
    Put32(out, kOffsetStatusArgument1, static_cast<uint32_t>(statusArgument1));
    Put32(out, kOffsetStatusArgument2, static_cast<uint32_t>(statusArgument2));
    // A longer suffix is cut without notice, one unit short of the area, so that the last unit
    // stays zero and ends the text.
    const size_t units = std::min(suffix.size(), kSdkSuffixUnits - 1);
    for (size_t i = 0; i < units; ++i) {
        out[kOffsetSuffix + 2 * i] = static_cast<uint8_t>(suffix[i] & 0xFF);
        out[kOffsetSuffix + 2 * i + 1] = static_cast<uint8_t>(suffix[i] >> 8);
    }
    Put32(out, kOffsetResult, static_cast<uint32_t>(result));
    Put32(out, kOffsetErrorCode, static_cast<uint32_t>(errorCode));
    return out;
}

// Accepts a buffer of exactly kSdkComMessageSize bytes. All checks come before the first write, so
// a refused call leaves the record as it was.
bool SdkComMessage::Decode(const uint8_t* bytes, size_t size, SdkComMessage* record) {
    if (bytes == nullptr || record == nullptr || size != kSdkComMessageSize) {
        return false;
    }
    record->action = static_cast<int32_t>(ReadLe32(bytes, kOffsetAction));
    record->refreshSelector = static_cast<int32_t>(ReadLe32(bytes, kOffsetRefreshSelector));
    record->session = static_cast<int32_t>(ReadLe32(bytes, kOffsetSession));
    record->reserved1 = static_cast<int32_t>(ReadLe32(bytes, kOffsetReserved1));
    record->sessionTimeout =
        ReadLe32(bytes, kOffsetSessionTimeout) | (static_cast<uint64_t>(ReadLe32(bytes, kOffsetSessionTimeout + 4)) << 32);
    record->commandTimeout = static_cast<int32_t>(ReadLe32(bytes, kOffsetCommandTimeout));
    record->sessionFlag = static_cast<int32_t>(ReadLe32(bytes, kOffsetSessionFlag));
    record->iterationCount = static_cast<int32_t>(ReadLe32(bytes, kOffsetIterationCount));
    std::memcpy(record->data, bytes + kOffsetData, kSdkDataChunkSize);
    record->totalSize = ReadLe32(bytes, kOffsetTotalSize);
    record->chunkSize = ReadLe32(bytes, kOffsetChunkSize);
    record->reserved2 = static_cast<int32_t>(ReadLe32(bytes, kOffsetReserved2));
    std::memcpy(record->rawStatus, bytes + kOffsetRawStatus, kSdkRawStatusSize);
    record->statusArgument1 = static_cast<int32_t>(ReadLe32(bytes, kOffsetStatusArgument1));
    record->statusArgument2 = static_cast<int32_t>(ReadLe32(bytes, kOffsetStatusArgument2));
    // The record may be reused, and the loop below only appends.
    record->suffix.clear();
    // Stops at the first zero unit or at the end of the area, so a suffix that fills the area
    // without a terminator is also read.
    for (size_t i = 0; i < kSdkSuffixUnits; ++i) {
        const char16_t unit =
            static_cast<char16_t>(bytes[kOffsetSuffix + 2 * i] | (bytes[kOffsetSuffix + 2 * i + 1] << 8));
        if (unit == 0) {
            break;
        }
        record->suffix.push_back(unit);
    }
    record->result = static_cast<int32_t>(ReadLe32(bytes, kOffsetResult));
    record->errorCode = static_cast<int32_t>(ReadLe32(bytes, kOffsetErrorCode));
    return true;
}

} // namespace Tarn
