#pragma once
// Scan sessions on a printer with a card scanner: the scan parameters, the images of the card's faces, the
// printer's scan command, and the scanner's version, firmware and raw commands. SrvScanSession reaches the
// scanner through the framework service's "SCAN." methods; ScanletScanSession through the Scanlet module's
// entry points (scan/ScanletSdk.h). A session works through a printer connection that must outlive it.
//
// Not thread-safe: one session serves one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kyvio {
class KyvConnection;
}

namespace kyvern {

class ScanSession {
public:
    enum Parameter { kWidth = 0, kHeight = 1, kDpi = 2, kDuvoOffset = 3, kDuvoLength = 4, kDuvoSpeed = 5 };
    enum Face { kTop = 0, kBottom = 1, kTopIr = 2, kBottomIr = 3 };

    explicit ScanSession(kyvio::KyvConnection* connection);
    virtual ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    virtual std::string version() = 0;
    virtual bool firmwareUpdate(const std::string& path) = 0;
    virtual int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax) = 0;
    // -1 for a null text or reply, else the first form with the text's length.
    virtual int sendCommand(const char* text, char* reply, int replyMax);
    virtual bool acquire() = 0;
    // "Sscan;" offset ";" length ";" speed when all three are set, else "Sscan".
    virtual std::string scanCommand();

    // A missing parameter counts as 0.
    int parameter(int key) const;
    void setParameter(int key, int value) { parameters_[key] = value; }
    const std::map<int, std::vector<uint8_t>>& images() const { return images_; }

    static const char* faceName(int face);

protected:
    kyvio::KyvConnection* connection_;
    std::map<int, int> parameters_;
    std::map<int, std::vector<uint8_t>> images_;
};

class SrvScanSession : public ScanSession {
public:
    explicit SrvScanSession(kyvio::KyvConnection* connection);

    std::string version() override;
    bool firmwareUpdate(const std::string& path) override;
    using ScanSession::sendCommand;
    // replyMax below 1 returns -1 and copies nothing.
    int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax) override;
    bool acquire() override;

    const std::string& device() const { return device_; }
    // The options text of "SCAN.Acquire": parameters 0..5 in key order, "NAME=value" joined by ",".
    std::string optionsText() const;

private:
    std::string device_;
};

class ScanletScanSession : public ScanSession {
public:
    explicit ScanletScanSession(kyvio::KyvConnection* connection);
    ~ScanletScanSession() override;

    std::string version() override;
    bool firmwareUpdate(const std::string& path) override;
    using ScanSession::sendCommand;
    int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax) override;
    bool acquire() override;

private:
    // One module command: -1 when the module is not bound or a buffer is null, -e for a send error e, else
    // the received count (the size written back into *sizeOut when given).
    int wsCommand(const uint8_t* cmd, int length, uint8_t* reply, int replySize, int* sizeOut);
    int wsCommand(const std::string& text, uint8_t* reply, int replySize, int* sizeOut = nullptr);
};

// A session for the connection's printer: none for a null connection, one of another type, a failed status
// read or a printer without scanner; the service kind when its transport is the service's.
std::unique_ptr<ScanSession> createScanSession(kyvio::KyvConnection* connection);

} // namespace kyvern
