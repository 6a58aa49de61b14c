#pragma once
// Parsing the status buffer that the printer link fills: a NUL-terminated text (often empty; "Time out" after a
// read that timed out), then the status trailer. Offsets count from the byte after the text's NUL, numbers are
// big-endian:
//
//   0   2  not interpreted
//   2   1  0x10, length of the next field
//   3  16  raw status bytes 0 to 15
//  19   1  0x02, length of the next field
//  20   2  session number the printer holds (unsigned 16-bit)
//  22   1  0x04, when bit 3 of raw byte 0 is set      23  4  raw bytes 16 to 19 (extension word 1)
//  27   1  0x04, when bit 7 of raw byte 16 is set     28  4  raw bytes 20 to 23 (extension word 2)
//  32   1  0x04, when bit 7 of raw byte 20 is set     33  4  raw bytes 24 to 27 (extension word 3)
//  37   1  0x04, when bit 7 of raw byte 24 is set     38  4  raw bytes 28 to 31 (extension word 4)
//
// Both status records of the suite (quillon::PrinterStatus, KyvMclInternal::DeviceStatus) parse through here.
#include "printerstatus/RawStatus.h"

#include <cstddef>
#include <cstdint>

namespace printerstatus {

// What one parse found. The parse writes into a record only what it reached: raw bytes [0, rawStatusBytes) and,
// when hasSession is set, the session; the other raw bytes keep what the record held before.
struct StatusParse {
    bool noStatus = false;     // nothing followed the text's NUL: the printer answered without a status trailer
    bool valid = false;        // a complete trailer was parsed
    RawStatus rawStatus{};     // bytes [0, rawStatusBytes) are meaningful
    size_t rawStatusBytes = 0; // 0 (no trailer or wrong markers), 16 to 32
    bool hasSession = false;
    int32_t session = -1; // 0 to 65535 when hasSession
};

// Parses the first count bytes of buffer. Bytes at or past count read as zero and are never touched, so a
// trailer cut short fails its marker tests whatever the buffer holds behind it. A null buffer reads as empty.
// Pure function, thread-safe.
StatusParse ParseStatusBuffer(const uint8_t* buffer, size_t count);

// Applies a parse to the fields of a status record as the parse rules say: valid and no-status always, the
// session and the raw bytes the parse reached.
void ApplyStatusParse(const StatusParse& parse, RawStatus& rawStatus, int32_t& session, uint32_t& valid,
                      uint32_t& noStatus);

// True when the first count bytes of buffer start with the text "Time out" (the link's time-out mark).
bool StartsWithTimeOut(const uint8_t* buffer, size_t count);

} // namespace printerstatus
