#pragma once
// The USB transport: a printer at "usb://" port "/" driver name (usb://USB001/Kyvern Oravin; the URI is split
// at its last "/"). The printer's device path is found once, at construction (getUsbPath); each read, write
// and status probe then opens it, does one transfer with a time-out and closes it again.
//
// Not thread-safe: one transport serves one thread at a time.
#include "KyvConnectionIo.h"

#include <string>

namespace kyvio {

class KyvUsbConnectionIo : public KyvConnectionIo {
public:
    static constexpr const char* kUsbDeviceInterfaceClass = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
    static constexpr int kStatusProbeTimeoutMs = 5000;

    explicit KyvUsbConnectionIo(const std::string& uri);
    ~KyvUsbConnectionIo() override;

    std::u16string name() const override;
    int portType() const override { return 2; }
    // Records that the caller opened the transport; the device is not touched.
    bool open() override;
    bool isOpen() const override { return opened_; }
    void close() override;
    // Probes the device for its LPT status first: false when it does not answer.
    bool readStatus(int timeout) override;

    const std::string& port() const { return port_; }
    const std::string& driverName() const { return driverName_; }
    const std::string& devicePath() const { return devicePath_; }

protected:
    int internalRead(uint8_t* buffer, int maxSize, int timeout) override;
    int internalWrite(const uint8_t* data, int size, int timeout) override;

private:
    std::string port_;
    std::string driverName_;
    std::string devicePath_;
    bool opened_ = false;
};

} // namespace kyvio
