#pragma once
// The service transport: a printer at "kyvern://" + print queue name, reached through the framework service
// (kyvern::KyvService). A command is one "CMD.SendCommand" call whose answer is kept until the next read;
// status, state and the printer's reservation are calls of their own. Always open: the service keeps the
// link to the printer. A reservation or release taken leaves the kept status stale, so the next command
// checks the printer's session afresh; a release frees the transport's session number too.
//
// Not thread-safe: one transport serves one thread at a time.
#include "KyvConnectionIo.h"

#include <string>

namespace kyvio {

class KyvSrvConnectionIo : public KyvConnectionIo {
public:
    explicit KyvSrvConnectionIo(const std::string& uri);
    ~KyvSrvConnectionIo() override;

    std::u16string name() const override;
    bool isServiceTransport() const override { return true; }
    int portType() const override { return 0; }
    bool open() override { return true; }
    bool isOpen() const override { return true; }
    void close() override {}
    // Hands over the answers of the commands written since the last read, joined, with a zero after them
    // (cut to maxSize bytes, the last one then the zero); their length without the zero.
    int read(uint8_t* buffer, int maxSize, int timeout) override;
    int write(const uint8_t* data, int size, int timeout) override;
    int reserve(uint16_t sessionId, bool force) override;
    bool release(bool force) override;
    bool readStatus(int timeout) override;
    bool evaluate(int* severity, int* state, int timeout) override;

    // The service's device name: the print queue's name.
    const std::string& deviceName() const { return name_; }

protected:
    int internalRead(uint8_t* buffer, int maxSize, int timeout) override;
    int internalWrite(const uint8_t* data, int size, int timeout) override;

private:
    std::string name_;
    std::string pendingReply_;
};

} // namespace kyvio
