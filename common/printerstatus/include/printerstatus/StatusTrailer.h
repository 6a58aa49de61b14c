#pragma once
// The status trailer on the printer wire: after a reply text and its NUL the printer sends two bytes of its
// own, then the status frame, a run of length-prefixed blocks: 16 (four status words), 2 (the session), up to
// four blocks of 4 (the extension words, chained by their flag bits) and a zero length byte that ends the frame.
// Readers of the wire use MeasureStatusTrailer to know when a reply is complete; the printer emulator and the
// tests build trailers with BuildStatusTrailer.
#include "printerstatus/RawStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace printerstatus {

// Length of the fixed part: the two leading bytes, 0x10 and 16 status bytes, 0x02 and the session.
constexpr size_t kTrailerFixedSize = 22;
// Longest trailer: fixed part, four extension blocks of 5 bytes, the terminating zero byte.
constexpr size_t kTrailerMaxSize = kTrailerFixedSize + 4 * 5 + 1;

// Builds a trailer for the raw status and session, as the printers send it. Extension words go out as far as
// the chain bits of the raw bytes say (bit 3 of byte 0, then bit 7 of bytes 16, 20 and 24, at most four words);
// raw bytes beyond the chain are not sent. The frame always ends with a zero length byte. The two leading
// bytes, which the status readers do not interpret, carry the frame's length (big-endian), which tells a
// reader of the wire where a frame that its blocks do not delimit ends.
std::vector<uint8_t> BuildStatusTrailer(const RawStatus& raw, uint16_t session);

// The same with the two leading bytes given.
std::vector<uint8_t> BuildStatusTrailer(const RawStatus& raw, uint16_t session, uint8_t leading0, uint8_t leading1);

// A whole status buffer as the printer link delivers it: text, NUL, trailer.
std::vector<uint8_t> BuildStatusBuffer(const std::string& text, const RawStatus& raw, uint16_t session);

enum class TrailerScan {
    Complete,   // *length is the trailer's length
    Incomplete, // more bytes are needed
    Malformed,  // a fixed length byte is not 16 or 2, or an extension block length is neither 4 nor 0
};

// Measures the trailer at data (the byte after the reply text's NUL) of which available bytes have arrived.
// Pure function, never reads past available.
TrailerScan MeasureStatusTrailer(const uint8_t* data, size_t available, size_t* length);

} // namespace printerstatus
