#pragma once
// The centre service's record of one status reading: the 32 raw status bytes, the session the printer holds,
// when the reading was made, and whether it gave a status at all.
#include "printerstatus/RawStatus.h"

#include <cstddef>
#include <cstdint>

namespace quillon {

class ILogger;

// A plain record: copyable (a copy shares the logger), no lock of its own; its owner serialises access.
class PrinterStatus {
public:
    // logger: the debug logger of the record's owner, not owned, may be null. Every other field starts cleared.
    explicit PrinterStatus(ILogger* logger);
    virtual ~PrinterStatus() = default;
    PrinterStatus(const PrinterStatus&) = default;
    PrinterStatus& operator=(const PrinterStatus&) = default;

    // Back to the values after construction (the logger stays).
    void Clear();

    // What every reading does first: not valid, no-status clear, session -1. Raw bytes and times are kept.
    void ResetForReading();

    // Stamps the record with the current system time (read time and read time in seconds).
    void StampNow();

    // Fills the record from a status buffer of which count bytes were read (text, NUL, status trailer). Call
    // ResetForReading (and stamp) first. Only the first count bytes are read.
    void Parse(const uint8_t* buffer, size_t count);
    void Parse(const char* buffer, size_t count);

    // Copies the 32 raw bytes of another reading into this record; nothing else changes.
    void CopyRawStatus(const printerstatus::RawStatus& raw);

    ILogger* logger;
    printerstatus::RawStatus rawStatus;
    int32_t session;         // -1 when the reading gave none
    uint64_t readTime;       // 100 ns units since 1601-01-01 UTC (system file time), 0 = never read
    int64_t readTimeSeconds; // seconds since 1970-01-01 UTC
    uint32_t valid;          // 1 when a status trailer was parsed
    uint32_t noStatus;       // 1 when the printer answered without a status trailer
};

} // namespace quillon
