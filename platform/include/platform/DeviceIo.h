#pragma once
// Device paths as the designed platform's file functions open them: a USB interface path ("\\?\USB#…") of
// the device table reaches the interface's node. A character node (a printer-class device such as
// /dev/usb/lp0) is opened once per handle and read, written and asked for its LPT status (LPGETSTATUS). A
// socket node takes one transfer a connection: a write sends its bytes and half-closes; a read half-closes
// at once and takes the answer up to the node's close, as a bulk read of a USB printer returns what the
// printer has to say.
// Results are platform error codes; a time-out is kWaitTimeout (258). Thread-safe per handle: one call at a
// time on a handle.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
namespace deviceio {

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kIoctlUsbprintGetLptStatus = 0x220030u;

class DeviceHandle {
public:
    ~DeviceHandle();
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    // Bytes read into buffer (0 at the end of a socket node's answer).
    uint32_t Read(uint8_t* buffer, uint32_t size, int timeoutMs, uint32_t* transferred);
    // Writes all of data.
    uint32_t Write(const uint8_t* data, uint32_t size, int timeoutMs, uint32_t* transferred);
    // kIoctlUsbprintGetLptStatus: one status byte into out (size at least 1); kErrorInvalidFunction for
    // another code, kErrorGenFailure when the device does not give its status.
    uint32_t Control(uint32_t code, uint8_t* out, uint32_t outSize, int timeoutMs, uint32_t* transferred);

private:
    friend uint32_t OpenDevice(const std::string&, uint32_t, std::unique_ptr<DeviceHandle>*);
    DeviceHandle() = default;

    int fd_ = -1;
    bool socket_ = false;
    bool halfClosed_ = false;
    int lptStatus_ = -1;
};

// Opens the device at path for the access rights: kErrorFileNotFound for a path that names no interface or
// one without a node, kErrorAccessDenied / kErrorGenFailure when the node cannot be opened or connected.
uint32_t OpenDevice(const std::string& path, uint32_t access, std::unique_ptr<DeviceHandle>* handle);

} // namespace deviceio
} // namespace platform
