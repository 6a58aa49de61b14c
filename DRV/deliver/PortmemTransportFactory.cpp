/*
 * Carries a job's bytes to TCP and USB printers, with one link of the printer I/O library per
 * transport. CreateTransport only chooses by the port's monitor; the link is made by Open, which
 * must succeed before Write, and is given up by Close or, failing that, by the destructor.
 */
#include "PortmemTransportFactory.h"

#include "platform/Text.h"
#include "platform/WinError.h"
#include "portmem.h"

#include <string>

namespace {

class PortmemTransport : public platform::IJobTransport {
public:
    PortmemTransport(std::string address, uint32_t writeTimeoutMs)
        : address_(std::move(address)), writeTimeoutMs_(writeTimeoutMs) {}
    ~PortmemTransport() override {
        if (handle_ != 0) {
            CloseTomble(handle_);
        }
    }

    bool Open(uint32_t* error, std::string* message) override {
        handle_ = OpenTombleEx1(address_.c_str());
        if (handle_ == 0) {
            *error = GetTombleLastError();
            *message = "cannot open the printer link to \"" + address_ + "\" (" + platform::ErrorText(*error) + ")";
            return false;
        }
        return true;
    }

    bool Write(const uint8_t* data, size_t size, size_t* written, uint32_t* error, std::string* message) override {
        *written = 0;
        // One call takes the whole block under one time-out, so *written is either 0 or the full
        // size; after a failure it does not tell how much the printer had already taken.
        if (WriteTombleExEx(handle_, data, static_cast<uint32_t>(size), writeTimeoutMs_, nullptr, 0) == 0) {
            *error = GetTombleLastError();
            *message = "writing to \"" + address_ + "\" failed (" + platform::ErrorText(*error) + ")";
            return false;
        }
        *written = size;
        return true;
    }

    bool Close(uint32_t* error, std::string* message) override {
        TombleHandle handle = handle_;
        // Cleared before the closing, so that the destructor does not close the handle again even
        // when CloseTomble fails; a second Close does nothing and returns true.
        handle_ = 0;
        if (handle != 0 && CloseTomble(handle) == 0) {
            *error = GetTombleLastError();
            *message = "closing the link to \"" + address_ + "\" failed";
            return false;
        }
        return true;
    }

private:
    std::string address_;
    uint32_t writeTimeoutMs_;
    TombleHandle handle_ = 0;
};

} // namespace

std::unique_ptr<platform::IJobTransport>
PortmemTransportFactory::CreateTransport(const platform::spooler::PrinterRecord&,
                                         const platform::spooler::PortRecord& port) {
    if (!platform::EqualsNoCase(port.monitor, platform::spooler::kMonitorTcp) &&
        !platform::EqualsNoCase(port.monitor, platform::spooler::kMonitorUsb)) {
        // Null marks a port of another monitor, which lets DeliveryTransports try its local ports
        // next.
        return nullptr;
    }
    return std::make_unique<PortmemTransport>(port.address, writeTimeoutMs_);
}
