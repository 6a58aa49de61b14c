#pragma once
// A printer connection: owns one transport, offers the printer operations (KyvConnection implements them for
// the maker's printers), logs every command it sends and reads firmware files. Not thread-safe: one
// connection serves one thread at a time.
#include "CleaningInfos.h"
#include "ConnectionIo.h"
#include "MagneticTracks.h"
#include "PrinterInfos.h"
#include "RibbonInfos.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kyvio {

class HardwareStatus;

class Connection {
public:
    // Throws std::invalid_argument("io can't be NULL") without a transport.
    explicit Connection(std::unique_ptr<ConnectionIo> io);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual int type() const = 0;
    virtual bool getInfos(PrinterInfos* out, bool force) = 0;
    virtual bool getRibbonInfos(RibbonInfos* out, bool force) = 0;
    virtual bool getCleaningInfos(CleaningInfos* out, bool force) = 0;
    virtual bool readStatus(HardwareStatus* status, bool force) = 0;
    virtual bool evaluate(int* severity, int* state) = 0;
    virtual bool getErrorManagement(int* out) = 0;
    virtual bool setErrorManagement(int value) = 0;
    // The transport's reserveWait and release.
    virtual int reserve(uint16_t sessionId, int timeout, bool force);
    virtual bool release(bool force);
    virtual bool startCleaning() = 0;
    virtual bool reset(bool skip, int limitSeconds, bool* timedOut) = 0;
    virtual bool setDuvoInsertionMode(int mode) = 0;
    virtual bool getDuvoInsertionMode(int* out) = 0;
    virtual bool setDuvoOutputMode(int mode, bool rejection) = 0;
    virtual bool getDuvoOutputMode(int* out, bool rejection) = 0;
    virtual bool moveDuvo(int position) = 0;
    virtual int readMagnetic(MagneticTracks* tracks) = 0;
    virtual int writeMagnetic(const MagneticTracks& tracks) = 0;
    // The largest firmware image a download carries: the command, with its header, trailer and framing, goes
    // to the transport as one write counted in an int.
    static constexpr size_t kMaxFirmwareSize = 0x7FFFFFFF - 32;

    // Downloads a firmware image; -1 here.
    virtual int firmwareUpdate(const uint8_t* data, size_t count);
    // Reads the whole file (binary) and downloads it; -1, with nothing sent, when it is not a regular file,
    // is larger than kMaxFirmwareSize, or cannot be opened or read whole.
    virtual int firmwareUpdate(const std::string& path);

    // The transport's sendCommand, logged at level 7.
    int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout);
    int sendCommand(const std::string& text, char* reply, int replyMax, int timeout);

    ConnectionIo* io() const { return io_.get(); }

private:
    std::unique_ptr<ConnectionIo> io_;
};

} // namespace kyvio
