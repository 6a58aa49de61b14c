#pragma once
// The record of the language-monitor flow (flow 1) on the broker pipe "\\.\pipe\ExtCom" + printer ID: six
// 32-bit little-endian integers. The answer is the request with the result filled in.
#include <cstddef>
#include <cstdint>

namespace centrepipes {

constexpr size_t kLmMessageSize = 24;

constexpr int32_t kLmCommandOpenSession = 1;
constexpr int32_t kLmCommandCheckpoint = 2;
constexpr int32_t kLmCommandCloseSession = 3;

// Checkpoint types of command 2.
constexpr int32_t kLmCheckpointSs = 1;           // a card starts
constexpr int32_t kLmCheckpointSe = 2;           // a card ends
constexpr int32_t kLmCheckpointConnectivity = 3; // a piece could not be written
constexpr int32_t kLmCheckpointStartMag = 4;     // a magnetic block starts
constexpr int32_t kLmCheckpointEndDoc = 5;       // the document ends
constexpr int32_t kLmCheckpointDocDuplex = 6;    // a two-sided document starts
constexpr int32_t kLmCheckpointEnd = 7;          // the job ends
constexpr int32_t kLmCheckpointOptionDpi = 8;    // a high-resolution option

struct LMComMessage {
    int32_t command = 0;    // offset 0
    int32_t checkpoint = 0; // offset 4
    int32_t session = 0;    // offset 8
    int32_t reserved = 0;   // offset 12
    uint32_t jobId = 0;     // offset 16, the spooler's job
    int32_t result = 0;     // offset 20, answer: non-zero go on, 0 stop

    void Encode(uint8_t bytes[kLmMessageSize]) const;
    static LMComMessage Decode(const uint8_t bytes[kLmMessageSize]);
    // Reads the whole fields that size bytes hold (at most six); the fields beyond keep their values.
    void ReadFrom(const uint8_t* bytes, size_t size);
};

} // namespace centrepipes
