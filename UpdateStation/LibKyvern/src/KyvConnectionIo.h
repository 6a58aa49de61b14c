#pragma once
// The base of every transport: commands framed as ESC, text, CR and one zero byte, written in pieces of at
// most 4096 bytes and answered after a 50 ms pause; the printer's last status (reused while younger than
// 250 ms); the printer's session ("Psid;n;45", 0 frees it); identification of the model ("Rtp").
//
// A transport implements name, open, isOpen, close and the raw internalRead and internalWrite; the raw read
// hands what it reads to setStatusFromReply so that the status frame after each reply is kept.
//
// Not thread-safe: one transport serves one thread at a time.
#include "ConnectionIo.h"
#include "KyvHwStatus.h"

#include <cstdint>
#include <string>

namespace kyvio {

class KyvConnectionIo : public ConnectionIo {
public:
    static constexpr int kReplyBufferSize = 1024;
    static constexpr int kWritePiece = 4096;
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kStatusFreshMs = 250;
    static constexpr int kReplyPauseMs = 50;
    static constexpr int kSessionArgument = 45;
    static constexpr int kIdentifyReplySize = 128;
    static constexpr const char* kCommandIdentify = "Rtp";

    // The model id a reply to "Rtp" names (as a model name, else with "Kyvern " before it); 0 for none.
    static int modelOfIdentity(const std::string& reply);

    explicit KyvConnectionIo(const std::string& uri) : ConnectionIo(uri) {}

    int brand() override;
    int model() override;
    int read(uint8_t* buffer, int maxSize, int timeout) override;
    int write(const uint8_t* data, int size, int timeout) override;
    int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) override;
    int sendCommand(const std::string& text, char* reply, int replyMax, int timeout) override;
    int reserve(uint16_t sessionId, bool force) override;
    bool release(bool force) override;

    // A status was read less than 250 ms ago.
    virtual bool statusIsFresh() const;
    virtual KyvHwStatus status() const { return status_; }
    // Monotonic milliseconds of the last status; 0 for never.
    virtual uint64_t statusTime() const { return statusTime_; }
    // Takes the status frame that follows the reply text in buffer (3 bytes after the text's zero): 0 when
    // taken or when nothing follows the text (the transport then receives no frames), -1 for a null buffer,
    // no size, or a frame that is not valid.
    virtual int setStatusFromReply(const uint8_t* buffer, int size);
    // Decodes the status text and session text ("Rpst", "Rsid").
    virtual bool setStatusFromText(const char* statusText, const char* sessionText);
    // Reads the printer's status afresh (a read without a command).
    virtual bool readStatus(int timeout);
    virtual bool statusInReplies() const { return statusInReplies_; }
    virtual void setStatusInReplies(bool on) { statusInReplies_ = on; }
    // Reads the status, sets the link flags and reduces the status to a severity and a state code. Always
    // true.
    virtual bool evaluate(int* severity, int* state, int timeout);
    // Sessions are not in use, or this transport holds one.
    virtual bool isReserved() const;
    virtual int session() const { return session_; }

protected:
    // The wire, in each transport: -1 here.
    virtual int internalRead(uint8_t* buffer, int maxSize, int timeout);
    virtual int internalWrite(const uint8_t* data, int size, int timeout);

    // Notes now as the time of the last status.
    void markStatusTime();
    // The session a transport took by its own means.
    void setSession(int session) { session_ = session; }
    // The kept status no longer tells the printer's session: the next write reads it afresh.
    void staleStatus() { statusTime_ = 0; }

private:
    void identify();
    // The reply text of a command into reply (zero-terminated, at most replyMax - 1 bytes).
    int sessionCommand(int session, char* reply, int replyMax);

    int brand_ = 0;
    int model_ = 0;
    uint8_t replyBuffer_[kReplyBufferSize] = {};
    KyvHwStatus status_;
    uint64_t statusTime_ = 0;
    bool statusInReplies_ = true;
    int session_ = 0;
};

} // namespace kyvio
