/*
 * Turns pipe requests and hellos into bytes and back: four magic bytes, then two 32-bit numbers at
 * offsets 4 and 8, so each encoder and its decoder must change together.
 */
#include "platform/PipeWire.h"

namespace platform {

namespace {

constexpr uint8_t kMagic[4] = {'K', 'Y', 'V', 'P'};

void PutMagic(uint8_t* out) {
    for (size_t i = 0; i < sizeof(kMagic); ++i) {
        out[i] = kMagic[i];
    }
}

bool HasMagic(const uint8_t* in) {
    for (size_t i = 0; i < sizeof(kMagic); ++i) {
        if (in[i] != kMagic[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// Shifts give the same bytes on every CPU, whatever its own order: 0x01020304 becomes 04 03 02 01.
void PutLe32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetLe32(const uint8_t* in) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}

void EncodePipeRequest(const PipeRequest& request, uint8_t out[kPipeRequestSize]) {
    PutMagic(out);
    PutLe32(out + 4, request.request);
    PutLe32(out + 8, request.timeoutMs);
}

bool DecodePipeRequest(const uint8_t in[kPipeRequestSize], PipeRequest* request) {
    // Checked first, so *request stays untouched when the bytes are refused.
    if (!HasMagic(in)) {
        return false;
    }
    request->request = GetLe32(in + 4);
    request->timeoutMs = GetLe32(in + 8);
    return true;
}

void EncodePipeHello(const PipeHello& hello, uint8_t out[kPipeHelloSize]) {
    PutMagic(out);
    PutLe32(out + 4, hello.result);
    PutLe32(out + 8, hello.flags);
}

bool DecodePipeHello(const uint8_t in[kPipeHelloSize], PipeHello* hello) {
    if (!HasMagic(in)) {
        return false;
    }
    hello->result = GetLe32(in + 4);
    hello->flags = GetLe32(in + 8);
    return true;
}

} // namespace platform
