/*
 * Decodes printer answers that carry a status record after their NUL-terminated text. Two
 * independent readers take the same layout: one fills a byte array, the other builds 32-bit words.
 * Both leave early on a malformed record, so callers must check valid before using the fields.
 */
#include "StatusReaders.h"

#include <cstring>

namespace emutest {

namespace {

uint8_t At(const std::string& b, size_t i) {
    return i < b.size() ? static_cast<uint8_t>(b[i]) : 0;
}

// Most significant byte first: 00 00 01 02 gives 258. Bytes past the end count as 0.
uint32_t Word(const std::string& b, size_t i) {
    return (uint32_t(At(b, i)) << 24) | (uint32_t(At(b, i + 1)) << 16) | (uint32_t(At(b, i + 2)) << 8) |
           uint32_t(At(b, i + 3));
}

} // namespace

RawStatusRecord ParseRawStatus(const std::string& b) {
    RawStatusRecord r;
    size_t n = b.size();
    size_t t = ::strnlen(b.data(), n);
    size_t base = t + 1;
    if (n <= t + 1) {
        r.noStatus = true;
        return r;
    }
    if (n <= t + 3) {
        return r;
    }
    if (At(b, base + 2) != 0x10 || At(b, base + 19) != 0x02) {
        return r;
    }
    for (int i = 0; i < 16; ++i) {
        r.raw[i] = At(b, base + 3 + i);
    }
    r.session = At(b, base + 20) * 256 + At(b, base + 21);
    // Bit 0x08 of the first status byte announces extension blocks; without it the record is
    // complete here.
    if ((r.raw[0] & 0x08) == 0) {
        r.valid = true;
        return r;
    }
    for (int k = 1; k <= 4; ++k) {
        // Blocks are five bytes apart, a marker and four data bytes: block 2 starts at 27 and
        // fills raw[20] to raw[23].
        size_t marker = 22 + 5 * (k - 1);
        if (n <= base + marker || At(b, base + marker) != 0x04) {
            return r;
        }
        for (int j = 0; j < 4; ++j) {
            r.raw[16 + 4 * (k - 1) + j] = At(b, base + marker + 1 + j);
        }
        // The top bit of a block's first byte announces another block; the fourth is the last
        // regardless.
        if (k == 4 || (r.raw[16 + 4 * (k - 1)] & 0x80) == 0) {
            r.valid = true;
            return r;
        }
    }
    return r;
}

FrameStatus ParseFrame(const std::string& b) {
    FrameStatus s;
    size_t l = ::strnlen(b.data(), b.size());
    if (l + 1 >= b.size()) {
        return s;
    }
    s.hasFrame = true;
    if (b.size() < l + 3) {
        return s;
    }
    std::string f = b.substr(l + 3);
    size_t length = f.size();
    if (length < 21 || At(f, 0) != 16 || At(f, 17) != 2) {
        return s;
    }
    s.config = Word(f, 1);
    s.info = Word(f, 5);
    s.warning = Word(f, 9);
    s.error = Word(f, 13);
    s.sessionId = static_cast<uint16_t>(At(f, 18) * 256 + At(f, 19));
    s.valid = true;
    if (At(f, 20) == 0) {
        return s;
    }
    size_t p = 20;
    int i = 0;
    while (p + 5 <= length && i < 4) {
        uint8_t len = At(f, p);
        // A wrong length only ends the list: valid stays true and extCount tells how many words
        // were read.
        if (len != 4) {
            break;
        }
        s.ext[i] = Word(f, p + 1);
        s.extCount = i + 1;
        ++i;
        p += len + 1;
        if (p >= length || At(f, p) == 0) {
            break;
        }
    }
    return s;
}

} // namespace emutest
