#pragma once
// The two printer-link exchanges of a device: a fresh status read, and a command written then its reply read
// with the status that comes with it. No state of its own; it works on the device's context (link and stop
// events). Blocks for at most the time-out given (twice for a command: its write, then its reply), and ends at
// once when a stop event of the device is signalled.
#include "DeviceContext.h"

#include "DeviceStatus.h"

#include <cstdint>

namespace KyvMclInternal {

class LowComManager {
public:
    LowComManager();
    virtual ~LowComManager();

    // Reads a fresh status into record (first reset to not valid, no status, session -1, and stamped).
    // True when the link gave a status; false when it failed, was stopped, or timed out (the record then
    // comes out with its no-status flag set, as the link's "Time out" text is parsed).
    bool ReadStatus(const DeviceContext& context, uint32_t timeoutMs, DeviceStatus* record) const;

    // Writes the command (length bytes, sent as they are) and reads its reply into answer (answerSize bytes,
    // zero-terminated, then trimmed with TrimAnswer), *answerLength the length, and the status that came with
    // it into record (reset and stamped first). False when the write failed (nothing read), or the read
    // failed; a read that timed out still parses its status buffer into the record.
    bool WriteRead(const DeviceContext& context, const char* command, uint32_t length, char* answer,
                   uint32_t answerSize, int* answerLength, DeviceStatus* record, uint32_t timeoutMs) const;

    // Removes the white space (as isspace classifies it in the C locale) before the first and after the last
    // other character of the answer's first length bytes, moves the rest to the start, clears what is left of
    // the former length and returns the new length. Leading white space is counted up to the first other
    // character or zero byte, trailing white space back from length up to the first other character or zero
    // byte. An answer of white space alone becomes empty. length <= 0 returns 0 and touches nothing.
    static int TrimAnswer(char* answer, int length);
};

} // namespace KyvMclInternal
