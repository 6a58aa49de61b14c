/*
 * Parses a status buffer in two steps: ParseStatusBuffer collects what it can reach into a
 * StatusParse, and ApplyStatusParse copies only that part into the caller's record. On an early
 * return, rawStatusBytes and hasSession tell how far the parse came, so a broken extension chain
 * still delivers the words before the break.
 */
#include "printerstatus/StatusBuffer.h"

#include "TrailerLayout.h"

#include <cstring>

namespace printerstatus {

namespace {

// The buffer as the readers see it: the received bytes, then zeros.
class ReceivedBytes {
public:
    // Null data gets a count of 0, so At never dereferences it.
    ReceivedBytes(const uint8_t* data, size_t count) : data_(data), count_(data ? count : 0) {}
    uint8_t At(size_t index) const { return index < count_ ? data_[index] : 0; }
    size_t Count() const { return count_; }

private:
    const uint8_t* data_;
    size_t count_;
};

} // namespace

StatusParse ParseStatusBuffer(const uint8_t* buffer, size_t count) {
    StatusParse parse;
    const ReceivedBytes bytes(buffer, count);
    const size_t n = bytes.Count();
    // The text ends at its NUL, or at the end of what was received.
    const size_t textLength = n == 0 ? 0 : strnlen(reinterpret_cast<const char*>(buffer), n);
    const size_t trailer = textLength + 1;

    if (n <= trailer) {
        parse.noStatus = true;
        return parse;
    }
    // One or two bytes after the NUL cannot reach the first length byte, so the result is neither
    // valid nor noStatus. With the text "OK", counts 4 and 5 end here.
    if (n <= textLength + 3) {
        return parse;
    }
    if (bytes.At(trailer + kStatusLengthOffset) != kStatusLength ||
        bytes.At(trailer + kSessionLengthOffset) != kSessionLength) {
        return parse;
    }
    for (size_t i = 0; i < kStatusBytes; ++i) {
        parse.rawStatus[i] = bytes.At(trailer + kStatusBytesOffset + i);
    }
    parse.rawStatusBytes = kStatusBytes;
    parse.hasSession = true;
    // High byte first: 0x80 and 0x05 give 128 * 256 + 5 = 32773, which stays positive in an
    // int32_t.
    parse.session = bytes.At(trailer + kSessionOffset) * 256 + bytes.At(trailer + kSessionOffset + 1);

    bool more = (parse.rawStatus[kExtensionFlagByte] & kExtensionFlagMask) != 0;
    for (size_t k = 0; k < kMaxExtensionWords && more; ++k) {
        const size_t marker = trailer + kFirstExtensionOffset + kExtensionStride * k;
        // Only the marker has to have arrived. A word cut short behind it is filled up with zeros,
        // and the parse can still become valid.
        if (n <= marker || bytes.At(marker) != kExtensionLength) {
            return parse; // not valid; the bytes copied so far stay
        }
        const size_t first = kStatusBytes + 4 * k;
        for (size_t i = 0; i < 4; ++i) {
            parse.rawStatus[first + i] = bytes.At(marker + 1 + i);
        }
        parse.rawStatusBytes = first + 4;
        more = (parse.rawStatus[first] & kNextExtensionMask) != 0;
    }
    // The words after the chain's end read as zero; a fifth word is never read.
    for (size_t i = parse.rawStatusBytes; i < kRawStatusSize; ++i) {
        parse.rawStatus[i] = 0;
    }
    // Claiming all 32 bytes makes ApplyStatusParse overwrite extension words of an earlier reading
    // with these zeros.
    parse.rawStatusBytes = kRawStatusSize;
    parse.valid = true;
    return parse;
}

void ApplyStatusParse(const StatusParse& parse, RawStatus& rawStatus, int32_t& session, uint32_t& valid,
                      uint32_t& noStatus) {
    noStatus = parse.noStatus ? 1 : 0;
    valid = parse.valid ? 1 : 0;
    for (size_t i = 0; i < parse.rawStatusBytes && i < kRawStatusSize; ++i) {
        rawStatus[i] = parse.rawStatus[i];
    }
    if (parse.hasSession) {
        session = parse.session;
    }
}

bool StartsWithTimeOut(const uint8_t* buffer, size_t count) {
    // The length leaves out the NUL, so 8 received bytes are enough.
    const size_t length = std::strlen(kTimeOutText);
    return buffer != nullptr && count >= length && std::memcmp(buffer, kTimeOutText, length) == 0;
}

} // namespace printerstatus
