#pragma once
// The 24-byte record of the centre's language-monitor flow (flow 1) on the broker pipe "\\.\pipe\ExtCom" +
// printer ID: six 32-bit little-endian integers. The answer is the request with the result filled in.
#include <cstddef>
#include <cstdint>

namespace Tarn {

constexpr size_t kLMComMessageSize = 24;
constexpr int32_t kLMFlowNumber = 1;

constexpr int32_t kLMCommandOpenSession = 1;
constexpr int32_t kLMCommandCheckpoint = 2;
constexpr int32_t kLMCommandCloseSession = 3;

// Checkpoint types of command 2.
constexpr int32_t kCheckpointSs = 1;           // a card starts (DUVO)
constexpr int32_t kCheckpointSe = 2;           // a card ends (/DUVO)
constexpr int32_t kCheckpointConnectivity = 3; // a piece could not be written
constexpr int32_t kCheckpointStartMag = 4;     // a magnetic block starts (MAG)
constexpr int32_t kCheckpointEndDoc = 5;       // the document ends (/DOC)
constexpr int32_t kCheckpointDocDuplex = 6;    // a two-sided document starts (DOC Duplex=1)
constexpr int32_t kCheckpointEnd = 7;          // the job ends (END)
constexpr int32_t kCheckpointOptionDpi = 8;    // a high-resolution option (OPTION Dpi=600x300 or 1200x300)

struct LMComMessage {
    int32_t command = 0;
    int32_t checkpoint = 0;
    int32_t session = 0;
    int32_t reserved = 0;
    int32_t jobId = 0;
    int32_t result = 0; // answer: non-zero go on, 0 stop

    void Encode(uint8_t bytes[kLMComMessageSize]) const {
        const int32_t fields[6] = {command, checkpoint, session, reserved, jobId, result};
        for (size_t f = 0; f < 6; ++f) {
            for (size_t i = 0; i < 4; ++i) {
                bytes[f * 4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * i));
            }
        }
    }
    // Reads the fields from size bytes (at most 24); fields beyond size keep their values.
    void Decode(const uint8_t* bytes, size_t size) {
        int32_t* fields[6] = {&command, &checkpoint, &session, &reserved, &jobId, &result};
        for (size_t f = 0; f < 6 && (f + 1) * 4 <= size; ++f) {
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) {
                value |= static_cast<uint32_t>(bytes[f * 4 + i]) << (8 * i);
            }
            *fields[f] = static_cast<int32_t>(value);
        }
    }
};

} // namespace Tarn
