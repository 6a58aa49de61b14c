#pragma once
// The byte transport to one printer: framing, reads and writes with time-outs, and the printer's session.
// KyvConnectionIo is the base of every concrete transport.
//
// Results: 0 or a count for success, -1 for a failure or a bad argument, -10 when another session holds the
// printer, -11 when a reservation is refused. Time-outs are milliseconds. Not thread-safe: one transport
// serves one thread at a time.
#include <cstdint>
#include <string>

namespace kyvio {

constexpr int kResultFailed = -1;
constexpr int kResultOtherSession = -10;
constexpr int kResultBusy = -11;

class ConnectionIo {
public:
    explicit ConnectionIo(const std::string& uri) : uri_(uri) {}
    virtual ~ConnectionIo() = default;
    ConnectionIo(const ConnectionIo&) = delete;
    ConnectionIo& operator=(const ConnectionIo&) = delete;

    virtual std::string uri() const { return uri_; }
    virtual std::u16string name() const = 0;
    // The printer's brand and model ids; identify the printer first while they are 0.
    virtual int brand() = 0;
    virtual int model() = 0;
    virtual bool isServiceTransport() const { return false; }
    // 0 none of these, 1 TCP/IP, 2 USB, 3 local port monitor.
    virtual int portType() const { return 0; }
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Blocks up to timeout (below 1: 30000 ms). The number of bytes read, or -1.
    virtual int read(uint8_t* buffer, int maxSize, int timeout) = 0;
    // The number of bytes written, -1, or -10 (another session holds the printer).
    virtual int write(const uint8_t* data, int size, int timeout) = 0;
    // Frames the command (ESC, command, CR), writes it and reads the text reply into reply, which always ends
    // with a zero byte: at most replyMax - 1 bytes of text are kept. The reply length, or a negative result.
    virtual int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) = 0;
    virtual int sendCommand(const std::string& text, char* reply, int replyMax, int timeout) = 0;
    // Takes the printer's session (0: a random number from 10 up); the session number held, 9 when sessions
    // are not in use, -1 or -11.
    virtual int reserve(uint16_t sessionId, bool force) = 0;
    // Repeats reserve every 250 ms while it answers -11 and timeout has not passed (one attempt when forced).
    virtual int reserveWait(uint16_t sessionId, int timeout, bool force);
    // Frees the printer's session; true when it is free afterwards (or sessions are not in use).
    virtual bool release(bool force) = 0;
    virtual bool sessionsEnabled() const { return sessionsEnabled_; }
    virtual void setSessionsEnabled(bool on) { sessionsEnabled_ = on; }
    // The oldest model's status text layout (converted on decoding).
    virtual bool legacyStatus() const { return legacyStatus_; }
    virtual void setLegacyStatus(bool on) { legacyStatus_ = on; }

private:
    std::string uri_;
    bool sessionsEnabled_ = true;
    bool legacyStatus_ = false;
};

} // namespace kyvio
