#pragma once
// The transport of a printer known as a print queue: chosen once from the queue's port (the service
// transport when asked for, the USB transport for a "USB…" port, the TCP transport for a port of the TCP/IP
// monitor with the host from its registry key) and held as the inner transport, to which every operation is
// passed on. Without an inner transport (a port of another kind) every operation fails with its failure
// value. Holds its device for its whole life.
//
// A queue whose driver names only the brand leaves the model to the printer: the transport asks it ("Rtp",
// without the session check, which the model decides on) before the first exchange that reaches the
// printer, asks once more at once when that first ask got no answer before its time-out (a dropped link),
// and asks again on the next exchange while the printer has not answered. A printer that names no model of
// the table, or the Lunetra, gets nothing more: every exchange fails.
//
// Not thread-safe: one transport serves one thread at a time.
#include "../Devices.h"
#include "KyvConnectionIo.h"

#include <memory>

namespace kyvio {

class KyvDriverConnectionIo : public KyvConnectionIo {
public:
    KyvDriverConnectionIo(std::shared_ptr<Device> device, bool viaService);
    ~KyvDriverConnectionIo() override;

    std::string uri() const override;
    std::u16string name() const override;
    int brand() override;
    int model() override;
    bool isServiceTransport() const override;
    int portType() const override;
    bool open() override;
    bool isOpen() const override;
    void close() override;
    int read(uint8_t* buffer, int maxSize, int timeout) override;
    int write(const uint8_t* data, int size, int timeout) override;
    int sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) override;
    int sendCommand(const std::string& text, char* reply, int replyMax, int timeout) override;
    int reserve(uint16_t sessionId, bool force) override;
    bool release(bool force) override;
    bool sessionsEnabled() const override;
    void setSessionsEnabled(bool on) override;
    bool legacyStatus() const override;
    void setLegacyStatus(bool on) override;
    bool statusIsFresh() const override;
    KyvHwStatus status() const override;
    uint64_t statusTime() const override;
    int setStatusFromReply(const uint8_t* buffer, int size) override;
    bool setStatusFromText(const char* statusText, const char* sessionText) override;
    bool readStatus(int timeout) override;
    bool statusInReplies() const override;
    void setStatusInReplies(bool on) override;
    bool evaluate(int* severity, int* state, int timeout) override;
    bool isReserved() const override;
    int session() const override;

    // The inner transport, or null.
    KyvConnectionIo* internalIo() const { return internalIo_.get(); }
    const std::shared_ptr<Device>& device() const { return device_; }
    // The driver named the model, or the printer answered "Rtp" (model() is then 0 for a name the table
    // does not have).
    bool modelKnown() const { return model_ != 0 || told_; }

protected:
    int internalRead(uint8_t* buffer, int maxSize, int timeout) override;
    int internalWrite(const uint8_t* data, int size, int timeout) override;

private:
    // Asks the printer for its model while it is not known; whether an exchange may go to the printer.
    bool ready();
    // The model is known and one the library serves.
    bool served() const;
    void identify();
    // The model the printer names, 0 for a name the table does not have, -1 without an answer.
    int askModel();
    // The oldest model keeps no sessions and sends its status as text, without frames.
    void setOldestModel();

    std::shared_ptr<Device> device_;
    std::unique_ptr<KyvConnectionIo> internalIo_;
    int model_ = 0;
    bool told_ = false;
};

} // namespace kyvio
