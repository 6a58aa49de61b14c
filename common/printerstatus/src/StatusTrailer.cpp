/*
 * Writes status trailers and measures them as they arrive from the wire. Both sides share the
 * length bytes and the limit of four extension words, but the writer takes the chain from the flag
 * bits in the raw status, while the measure follows only the length bytes up to the zero that ends
 * the frame.
 */
#include "printerstatus/StatusTrailer.h"

#include "TrailerLayout.h"

namespace printerstatus {

std::vector<uint8_t> BuildStatusTrailer(const RawStatus& raw, uint16_t session, uint8_t leading0, uint8_t leading1) {
    std::vector<uint8_t> out;
    out.reserve(kTrailerMaxSize);
    out.push_back(leading0);
    out.push_back(leading1);
    out.push_back(kStatusLength);
    for (size_t i = 0; i < 16; ++i) {
        out.push_back(raw[i]);
    }
    out.push_back(kSessionLength);
    out.push_back(static_cast<uint8_t>(session >> 8));
    out.push_back(static_cast<uint8_t>(session & 0xFF));
    bool more = (raw[kExtensionFlagByte] & kExtensionFlagMask) != 0;
    for (size_t k = 0; k < kMaxExtensionWords && more; ++k) {
        const size_t first = 16 + 4 * k;
        out.push_back(kExtensionLength);
        for (size_t i = 0; i < 4; ++i) {
            out.push_back(raw[first + i]);
        }
        more = (raw[first] & kNextExtensionMask) != 0;
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> BuildStatusTrailer(const RawStatus& raw, uint16_t session) {
    // The length is known only once the frame is built, so zeros hold its place.
    std::vector<uint8_t> out = BuildStatusTrailer(raw, session, 0, 0);
    // The two leading bytes are not counted: without extension words the trailer has 22 + 1 = 23
    // bytes, and 21 goes out as 0x00, 0x15.
    const size_t frame = out.size() - 2;
    out[0] = static_cast<uint8_t>(frame >> 8);
    out[1] = static_cast<uint8_t>(frame & 0xFF);
    return out;
}

std::vector<uint8_t> BuildStatusBuffer(const std::string& text, const RawStatus& raw, uint16_t session) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    const std::vector<uint8_t> trailer = BuildStatusTrailer(raw, session);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

TrailerScan MeasureStatusTrailer(const uint8_t* data, size_t available, size_t* length) {
    // Null counts as nothing received, so data is not read and the answer is Incomplete.
    if (data == nullptr) {
        available = 0;
    }
    // The fixed part: its two length bytes are checked as soon as they have arrived.
    if (available > kStatusLengthOffset && data[kStatusLengthOffset] != kStatusLength) {
        return TrailerScan::Malformed;
    }
    if (available > kSessionLengthOffset && data[kSessionLengthOffset] != kSessionLength) {
        return TrailerScan::Malformed;
    }
    // The loop's first test against this position also catches a fixed part that is still
    // arriving.
    size_t position = kTrailerFixedSize;
    // Then length-prefixed extension blocks up to the zero length byte that ends the frame.
    for (size_t block = 0;; ++block) {
        if (available <= position) {
            return TrailerScan::Incomplete;
        }
        const uint8_t blockLength = data[position];
        if (blockLength == 0) {
            if (length != nullptr) {
                *length = position + 1;
            }
            return TrailerScan::Complete;
        }
        // After four blocks only the zero byte may follow, so a fifth block is malformed even when
        // its length is 4.
        if (blockLength != kExtensionLength || block == kMaxExtensionWords) {
            return TrailerScan::Malformed;
        }
        position += 1 + kExtensionLength;
    }
}

} // namespace printerstatus
