#pragma once
// The record of the SDK flow (flow 2) on the broker pipe "\\.\pipe\ExtCom" + printer ID: 1184 bytes, every
// integer 32-bit little-endian two's complement, the session time-out 64-bit (low word first), the client
// suffix 32 UTF-16LE units. Requests and answers share the layout; a chunked read or write carries one
// 1024-byte piece a record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace centrepipes {

constexpr size_t kSdkMessageSize = 1184;
constexpr size_t kSdkChunkCapacity = 1024;
constexpr size_t kSdkRawStatusSize = 32;
// The suffix field holds 32 UTF-16 units: at most 31 characters and the terminator.
constexpr size_t kSdkSuffixUnits = 32;

// Actions.
constexpr int32_t kSdkActionOpenSession = 1;
constexpr int32_t kSdkActionCloseSession = 2;
constexpr int32_t kSdkActionRead = 3;
constexpr int32_t kSdkActionWrite = 4;
constexpr int32_t kSdkActionReadStatus = 5;
constexpr int32_t kSdkActionEnableSupervision = 6;
constexpr int32_t kSdkActionDisableSupervision = 7;
constexpr int32_t kSdkActionCheckService = 8;
constexpr int32_t kSdkActionRefresh = 9;

// Error codes of answers besides the communication request's own (1 failed, 10 session not free, 13 lost).
constexpr int32_t kSdkErrorFailed = 1;
constexpr int32_t kSdkErrorNotAvailable = 11;
constexpr int32_t kSdkErrorNoStatus = 12;

// Refresh selectors of action 9.
constexpr int32_t kSdkRefreshCleaning = 1;
constexpr int32_t kSdkRefreshPrinter = 2;
constexpr int32_t kSdkRefreshRibbon = 3;
constexpr int32_t kSdkRefreshStandby = 4;

struct SDKComMessage {
    int32_t action = 0;                                   // offset 0
    int32_t refreshSelector = 0;                          // offset 4
    int32_t session = 0;                                  // offset 8
    int32_t reserved1 = 0;                                // offset 12
    int64_t sessionTimeout = 0;                           // offset 16, low word first
    int32_t timeout = 0;                                  // offset 24, ms
    int32_t withSession = 0;                              // offset 28
    int32_t chunkCount = 0;                               // offset 32
    std::array<uint8_t, kSdkChunkCapacity> data{};        // offset 36
    int32_t totalSize = 0;                                // offset 1060
    int32_t chunkSize = 0;                                // offset 1064
    int32_t reserved2 = 0;                                // offset 1068
    std::array<uint8_t, kSdkRawStatusSize> rawStatus{};   // offset 1072
    int32_t force = 0;                                    // offset 1104
    int32_t retry = 0;                                    // offset 1108
    std::array<char16_t, kSdkSuffixUnits> clientSuffix{}; // offset 1112, as it travels
    int32_t result = 0;                                   // offset 1176: 1 success, 0 failure
    int32_t errorCode = 0;                                // offset 1180

    // The suffix as text: up to its first zero unit, and never past the 31st unit (the 32nd is always taken
    // as the terminator, whatever a client put there).
    std::u16string ClientSuffix() const;
    // Sets the suffix field: at most 31 units of the text (a longer text is cut), the rest zero.
    void SetClientSuffix(const std::u16string& suffix);

    // Writes the 1184 bytes of the record.
    void Encode(uint8_t bytes[kSdkMessageSize]) const;
    std::vector<uint8_t> Encode() const;
    // Reads a record of exactly 1184 bytes.
    static SDKComMessage Decode(const uint8_t bytes[kSdkMessageSize]);
    // False (record untouched) unless size is exactly 1184.
    static bool Decode(const uint8_t* bytes, size_t size, SDKComMessage* record);
};

} // namespace centrepipes
