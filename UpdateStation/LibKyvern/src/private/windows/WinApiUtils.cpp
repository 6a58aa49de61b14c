#include "private/windows/WinApiUtils.h"

#include "Logging.h"

#include "platform/WinError.h"

namespace kyvio {

namespace {

constexpr int kDefaultTimeoutMs = 30000;

int effectiveTimeout(int timeout) {
    return timeout < 1 ? kDefaultTimeoutMs : timeout;
}

int resultOf(uint32_t error, uint32_t transferred, Overlapped* overlapped) {
    overlapped->error = error;
    overlapped->transferred = transferred;
    if (error == platform::kErrorSuccess) {
        return static_cast<int>(transferred);
    }
    return error == platform::kWaitTimeout ? kResultTimedOut : kResultFailed;
}

} // namespace

DeviceHandle openDevice(const std::string& path, uint32_t access) {
    DeviceHandle handle;
    const uint32_t error = platform::deviceio::OpenDevice(path, access, &handle);
    if (error != platform::kErrorSuccess) {
        KYVLOG(kLogError) << "open: " << path << ": can't connect to the device, path=" << path
                          << ", GetLastError()=" << int32_t(error);
        handle.reset();
    }
    return handle;
}

int readDevice(const DeviceHandle& handle, Overlapped* overlapped, uint8_t* buffer, int size, int timeout) {
    *overlapped = Overlapped();
    if (!handle || buffer == nullptr || size < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    const uint32_t error = handle->Read(buffer, static_cast<uint32_t>(size), effectiveTimeout(timeout), &transferred);
    return resultOf(error, transferred, overlapped);
}

int writeDevice(const DeviceHandle& handle, Overlapped* overlapped, const uint8_t* data, int size, int timeout) {
    *overlapped = Overlapped();
    if (!handle || (data == nullptr && size > 0) || size < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    const uint32_t error = handle->Write(data, static_cast<uint32_t>(size), effectiveTimeout(timeout), &transferred);
    return resultOf(error, transferred, overlapped);
}

int controlDevice(const DeviceHandle& handle, Overlapped* overlapped, uint32_t code, uint8_t* out, int outSize,
                  int timeout) {
    *overlapped = Overlapped();
    if (!handle || outSize < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    const uint32_t error =
        handle->Control(code, out, static_cast<uint32_t>(outSize), effectiveTimeout(timeout), &transferred);
    return resultOf(error, transferred, overlapped);
}

} // namespace kyvio
