#pragma once
// The connection to the maker's printers (type 1): each printer operation as commands of the printer command
// language, their replies parsed, and the information records cached in the queue's printer data under the
// transport's name. Multi-command operations run inside the printer's session (SessionLocker, 9, 5000 ms).
//
// Not thread-safe: one connection serves one thread at a time. Nothing throws.
#include "Connection.h"

#include <cstdint>
#include <memory>

namespace kyvio {

class KyvConnectionIo;

class KyvConnection : public Connection {
public:
    explicit KyvConnection(std::unique_ptr<ConnectionIo> io) : Connection(std::move(io)) {}

    int type() const override { return 1; }
    // The record from the printer, cached on success; the cached one when the printer fails or (not forced)
    // when the transport is the service transport.
    bool getInfos(PrinterInfos* out, bool force) override;
    bool getRibbonInfos(RibbonInfos* out, bool force) override;
    bool getCleaningInfos(CleaningInfos* out, bool force) override;
    // The transport's status (read again unless fresh or when forced; through "Rpst" and "Rsid" for a printer
    // without status frames), copied into status (null: only refreshed). The status's own link flags stay.
    bool readStatus(HardwareStatus* status, bool force) override;
    bool evaluate(int* severity, int* state) override;
    // "Rem;1": 0, 2 or 38.
    bool getErrorManagement(int* out) override;
    // "Pem;0" or "Pem;2"; other values are not sent.
    bool setErrorManagement(int value) override;
    bool startCleaning() override;
    // "Srs", then waits until the printer has gone down and answers again; limitSeconds above 0 bounds the wait.
    bool reset(bool skip, int limitSeconds, bool* timedOut) override;
    bool setDuvoInsertionMode(int mode) override;
    bool getDuvoInsertionMode(int* out) override;
    bool setDuvoOutputMode(int mode, bool rejection) override;
    bool getDuvoOutputMode(int* out, bool rejection) override;
    // Position 0..7: "Si", "Sib", "Sie", "Sce", "Ser", "Sis", "Sic", "Siscan".
    bool moveDuvo(int position) override;
    // 0, or -1 ("Pmc"), -2 ("Pmt"), -3 (a track), -4 ("Smr"/"Smw").
    int readMagnetic(MagneticTracks* tracks) override;
    int writeMagnetic(const MagneticTracks& tracks) override;
    // "Df;" length ";" data ";" XOR of header and data, inside the session; then waits up to 240 s for the
    // update to run and the printer to answer again. 0 done, -1 not back in time, -11 no session, otherwise
    // the command's result (a refusal's reply length or a negative transport result).
    int firmwareUpdate(const uint8_t* data, size_t count) override;
    using Connection::firmwareUpdate;

    bool readPrinterInfos(PrinterInfos* out);
    // 0, -2 (no reply), -3 (the printer reported an error), -11 (no session).
    int readRibbonInfos(RibbonInfos* out);
    bool readCleaningInfos(CleaningInfos* out);
    int setMagneticConfig(const MagneticTracks& tracks);

private:
    KyvConnectionIo* kyvIo() const;
    // A command whose reply is a value: its result, or -1 (logged) when the printer refused it.
    int sendRead(const std::string& command, char* reply, int replySize, int timeout);
    // A command with the OK test: result 2 and reply "OK".
    bool sendOk(const std::string& command, int replySize, int timeout);
};

} // namespace kyvio
