#pragma once
// A printer's decoded status: four 32-bit status words, up to four extension words, the link flags the
// transport sets, and the kind of printer family the words describe (1, the only kind of this system).
// A plain value; owns nothing, needs no lock.
#include <cstdint>

namespace kyvio {

class Connection;

// Link flags (set by the transport, not by the printer).
constexpr uint32_t kLinkNoFrame = 0x01;      // the transport receives no binary status frame
constexpr uint32_t kLinkRead = 0x02;         // set after every successful status read
constexpr uint32_t kLinkInitializing = 0x04; // never set in this system
constexpr uint32_t kLinkUnmanaged = 0x08;    // never set in this system
constexpr uint32_t kLinkOffline = 0x10;      // the last status read failed
constexpr uint32_t kLinkFullSleep = 0x20;    // never set in this system

constexpr int kStatusKindKyvern = 1;
constexpr int kMaxExtensions = 4;

class HardwareStatus {
public:
    explicit HardwareStatus(int kind) : kind_(kind) {}
    virtual ~HardwareStatus() = default;

    virtual int kind() const { return kind_; }
    // Fills this status from the connection's status read without forcing a new read; false for no
    // connection or a failed read.
    virtual bool refresh(Connection* connection) = 0;
    virtual bool isReady() const = 0;
    virtual bool hasWarning() const = 0;
    virtual bool hasError() const = 0;
    virtual bool isPrintSession() const = 0;

    uint32_t config = 0;  // word 0: installed options and capabilities
    uint32_t info = 0;    // word 1: running operations and information
    uint32_t warning = 0; // word 2: warnings
    uint32_t error = 0;   // word 3: errors
    uint32_t ext[kMaxExtensions] = {0, 0, 0, 0};
    int32_t extCount = 0;
    uint32_t linkFlags = 0;

protected:
    HardwareStatus(const HardwareStatus&) = default;
    HardwareStatus& operator=(const HardwareStatus&) = default;

private:
    int32_t kind_;
};

} // namespace kyvio
