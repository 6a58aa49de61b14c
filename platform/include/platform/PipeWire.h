#pragma once
// The wire of a named pipe: what crosses the Unix stream socket <root>/run/pipe/<file> of a pipe.
//
//  client -> acceptor, right after connect: the request, 12 bytes
//      magic "KYVP" (4 bytes), request (u32 LE: 1 open, 2 wait), wait time-out in ms (u32 LE; 0 the server's
//      default time-out, 0xFFFFFFFF no limit; ignored for open)
//  acceptor -> client: the hello, 12 bytes
//      magic "KYVP", result (u32 LE: 0 ok, 231 busy, 5 access denied, 121 wait timed out), flags (u32 LE:
//      bit 0 set for a message-type pipe)
//  After an "ok" hello to an open request the socket is the pipe: plain bytes for a byte-type pipe; for a
//  message-type pipe every message as its length (u32 LE) followed by that many bytes, in both directions.
//  A wait request ends with its hello; the acceptor then closes the socket.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr size_t kPipeRequestSize = 12;
constexpr size_t kPipeHelloSize = 12;
constexpr size_t kPipeFrameHeaderSize = 4;

constexpr uint32_t kPipeRequestOpen = 1;
constexpr uint32_t kPipeRequestWait = 2;
constexpr uint32_t kPipeHelloMessageType = 0x1;

struct PipeRequest {
    uint32_t request = 0;
    uint32_t timeoutMs = 0;
};

struct PipeHello {
    uint32_t result = 0;
    uint32_t flags = 0;
};

// Writes/reads the fixed layouts above. Decode returns false when the magic is wrong.
void EncodePipeRequest(const PipeRequest& request, uint8_t out[kPipeRequestSize]);
bool DecodePipeRequest(const uint8_t in[kPipeRequestSize], PipeRequest* request);
void EncodePipeHello(const PipeHello& hello, uint8_t out[kPipeHelloSize]);
bool DecodePipeHello(const uint8_t in[kPipeHelloSize], PipeHello* hello);

// Little-endian 32-bit fields, as every field of the wire is written.
void PutLe32(uint8_t* out, uint32_t value);
uint32_t GetLe32(const uint8_t* in);

} // namespace platform
