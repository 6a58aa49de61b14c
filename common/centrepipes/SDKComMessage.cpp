/*
 * Moves the SDK record between its fields in memory and the 1184 bytes that travel, one field at a
 * time at fixed offsets, so struct padding never reaches the wire. The vector Encode and the
 * size-checked Decode are thin wrappers over the fixed-buffer pair, which relies on its caller for
 * the buffer's size. The suffix helpers treat the array as text, while encoding and decoding copy
 * all 32 units as they stand.
 */
#include "centrepipes/SDKComMessage.h"

#include "centrepipes/LittleEndian.h"

#include <cstring>

namespace centrepipes {

namespace {
// The 32 units take 64 bytes, so the field ends at 1112 + 64 = 1176, where result begins.
constexpr size_t kSuffixOffset = 1112;
}

std::u16string SDKComMessage::ClientSuffix() const {
    std::u16string text;
    for (size_t i = 0; i + 1 < kSdkSuffixUnits && clientSuffix[i] != 0; ++i) {
        text.push_back(clientSuffix[i]);
    }
    return text;
}

void SDKComMessage::SetClientSuffix(const std::u16string& suffix) {
    // Clearing first removes the tail of a longer earlier suffix: setting "ab" over 31 units
    // leaves units 2 to 31 zero.
    clientSuffix.fill(0);
    for (size_t i = 0; i < suffix.size() && i + 1 < kSdkSuffixUnits; ++i) {
        clientSuffix[i] = suffix[i];
    }
}

void SDKComMessage::Encode(uint8_t bytes[kSdkMessageSize]) const {
    WriteLeInt32(bytes, 0, action);
    WriteLeInt32(bytes, 4, refreshSelector);
    WriteLeInt32(bytes, 8, session);
    WriteLeInt32(bytes, 12, reserved1);
    WriteLeInt64(bytes, 16, sessionTimeout);
    WriteLeInt32(bytes, 24, timeout);
    WriteLeInt32(bytes, 28, withSession);
    WriteLeInt32(bytes, 32, chunkCount);
    // The whole 1024-byte array travels (bytes 36 to 1059) whatever chunkSize says; the receiver
    // needs chunkSize to know how much of it counts.
    std::memcpy(bytes + 36, data.data(), data.size());
    WriteLeInt32(bytes, 1060, totalSize);
    WriteLeInt32(bytes, 1064, chunkSize);
    WriteLeInt32(bytes, 1068, reserved2);
    std::memcpy(bytes + 1072, rawStatus.data(), rawStatus.size());
    WriteLeInt32(bytes, 1104, force);
    WriteLeInt32(bytes, 1108, retry);
    for (size_t i = 0; i < kSdkSuffixUnits; ++i) {
        WriteLeUnit16(bytes, kSuffixOffset + 2 * i, clientSuffix[i]);
    }
    WriteLeInt32(bytes, 1176, result);
    WriteLeInt32(bytes, 1180, errorCode);
}

std::vector<uint8_t> SDKComMessage::Encode() const {
    std::vector<uint8_t> bytes(kSdkMessageSize, 0);
    Encode(bytes.data());
    return bytes;
}

SDKComMessage SDKComMessage::Decode(const uint8_t bytes[kSdkMessageSize]) {
    SDKComMessage m;
    m.action = ReadLeInt32(bytes, 0);
    m.refreshSelector = ReadLeInt32(bytes, 4);
    m.session = ReadLeInt32(bytes, 8);
    m.reserved1 = ReadLeInt32(bytes, 12);
    m.sessionTimeout = ReadLeInt64(bytes, 16);
    m.timeout = ReadLeInt32(bytes, 24);
    m.withSession = ReadLeInt32(bytes, 28);
    m.chunkCount = ReadLeInt32(bytes, 32);
    std::memcpy(m.data.data(), bytes + 36, m.data.size());
    m.totalSize = ReadLeInt32(bytes, 1060);
    m.chunkSize = ReadLeInt32(bytes, 1064);
    m.reserved2 = ReadLeInt32(bytes, 1068);
    std::memcpy(m.rawStatus.data(), bytes + 1072, m.rawStatus.size());
    m.force = ReadLeInt32(bytes, 1104);
    m.retry = ReadLeInt32(bytes, 1108);
    for (size_t i = 0; i < kSdkSuffixUnits; ++i) {
        m.clientSuffix[i] = ReadLeUnit16(bytes, kSuffixOffset + 2 * i);
    }
    m.result = ReadLeInt32(bytes, 1176);
    m.errorCode = ReadLeInt32(bytes, 1180);
    return m;
}

bool SDKComMessage::Decode(const uint8_t* bytes, size_t size, SDKComMessage* record) {
    // The size is settled here because the fixed-buffer Decode reads up to byte 1183 without a
    // check of its own.
    if (bytes == nullptr || record == nullptr || size != kSdkMessageSize) {
        return false;
    }
    *record = Decode(bytes);
    return true;
}

} // namespace centrepipes
