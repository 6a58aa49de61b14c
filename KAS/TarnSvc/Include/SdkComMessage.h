#pragma once
// The record of the centre service's SDK flow (flow 2) on the broker pipe "\\.\pipe\ExtCom" + printer ID:
// 1184 bytes, every integer 32-bit little-endian, the client event suffix UTF-16LE. Requests and answers
// share the layout; a chunked read or write carries one 1024-byte piece a record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarn {

constexpr size_t kSdkComMessageSize = 1184;
constexpr size_t kSdkDataChunkSize = 1024;
constexpr size_t kSdkRawStatusSize = 32;
// The suffix field holds 32 UTF-16 units: at most 31 characters and the terminator.
constexpr size_t kSdkSuffixUnits = 32;
// The flow number a client writes after connecting to the broker pipe.
constexpr int32_t kSdkFlowNumber = 2;

// Actions of the SDK flow.
constexpr int32_t kSdkActionOpen = 1;
constexpr int32_t kSdkActionClose = 2;
constexpr int32_t kSdkActionRead = 3;
constexpr int32_t kSdkActionWrite = 4;
constexpr int32_t kSdkActionReadStatus = 5;
constexpr int32_t kSdkActionEnableSupervision = 6;
constexpr int32_t kSdkActionDisableSupervision = 7;

struct SdkComMessage {
    int32_t action = 0;                        // offset 0
    int32_t refreshSelector = 0;               // offset 4
    int32_t session = 0;                       // offset 8
    int32_t reserved1 = 0;                     // offset 12
    uint64_t sessionTimeout = 0;               // offset 16, seconds
    int32_t commandTimeout = 0;                // offset 24, ms
    int32_t sessionFlag = 0;                   // offset 28
    int32_t iterationCount = 0;                // offset 32
    uint8_t data[kSdkDataChunkSize] = {};      // offset 36
    uint32_t totalSize = 0;                    // offset 1060
    uint32_t chunkSize = 0;                    // offset 1064
    int32_t reserved2 = 0;                     // offset 1068
    uint8_t rawStatus[kSdkRawStatusSize] = {}; // offset 1072
    int32_t statusArgument1 = 0;               // offset 1104
    int32_t statusArgument2 = 0;               // offset 1108
    std::u16string suffix;                     // offset 1112, 64 bytes; longer texts are cut to 31 units
    int32_t result = 0;                        // offset 1176: 1 success, 0 failure
    int32_t errorCode = 0;                     // offset 1180

    // The 1184 bytes of the record.
    std::vector<uint8_t> Encode() const;
    // Reads a record; false (record untouched) unless size is exactly 1184.
    static bool Decode(const uint8_t* bytes, size_t size, SdkComMessage* record);
};

} // namespace Tarn
