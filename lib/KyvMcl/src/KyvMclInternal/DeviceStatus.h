#pragma once
// The device manager library's record of one status reading.
#include "printerstatus/RawStatus.h"

#include <cstddef>
#include <cstdint>

namespace KyvMclInternal {

// A plain record: copyable, no lock of its own; its owner serialises access.
class DeviceStatus {
public:
    DeviceStatus();
    virtual ~DeviceStatus() = default;
    DeviceStatus(const DeviceStatus&) = default;
    DeviceStatus& operator=(const DeviceStatus&) = default;

    // Back to the values after construction.
    void Clear();

    // What every reading does first: not valid, no-status clear, session -1. Raw bytes and time are kept.
    void ResetForReading();

    // Stamps the record with the current system time.
    void StampNow();

    // Fills the record from a status buffer of which count bytes were read (text, NUL, status trailer). Call
    // ResetForReading (and stamp) first. Only the first count bytes are read.
    void Parse(const uint8_t* buffer, size_t count);
    void Parse(const char* buffer, size_t count);

    // Copies the 32 raw bytes of another reading into this record; nothing else changes.
    void CopyRawStatus(const printerstatus::RawStatus& raw);

    uint32_t valid;    // 1 when a status trailer was parsed
    uint32_t noStatus; // 1 when the printer answered without a status trailer
    printerstatus::RawStatus rawStatus;
    int32_t session;   // -1 when the reading gave none
    uint64_t readTime; // 100 ns units since 1601-01-01 UTC (system file time), 0 = never read
};

} // namespace KyvMclInternal
