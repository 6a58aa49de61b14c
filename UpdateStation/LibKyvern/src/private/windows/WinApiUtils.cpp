/*
 * Opens a device or a named pipe and runs single requests with a time-out on it. openDevice
 * chooses by the path's prefix and fills one of the two members of DeviceObject; the read and
 * write functions then test which one is set. Both routes meet in resultOf, which notes the error
 * and byte count in the caller's Overlapped and turns them into the return value. Control requests
 * work on devices only.
 */
#include "private/windows/WinApiUtils.h"

#include "Logging.h"

#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <cctype>

namespace kyvio {

namespace {

constexpr int kDefaultTimeoutMs = 30000;

int effectiveTimeout(int timeout) {
    return timeout < 1 ? kDefaultTimeoutMs : timeout;
}

// Yields a byte count, kResultTimedOut or kResultFailed. The count goes into overlapped even on an
// error, so a caller can still see how much was moved before it.
int resultOf(uint32_t error, uint32_t transferred, Overlapped* overlapped) {
    overlapped->error = error;
    overlapped->transferred = transferred;
    if (error == platform::kErrorSuccess) {
        return static_cast<int>(transferred);
    }
    // Two different platform codes stand for an expired time-out, and both map to the same result.
    return error == platform::kWaitTimeout || error == platform::kErrorSemTimeout ? kResultTimedOut : kResultFailed;
}

bool isPipePath(const std::string& path) {
    static const std::string kPrefix = "\\\\.\\pipe\\";
    // The bare prefix is refused too, since it names no pipe.
    if (path.size() <= kPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        // Only the path is lowered, as the prefix is already lower case, so "\\.\PIPE\x" matches.
        // The cast is needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(path[i])) != kPrefix[i]) {
            return false;
        }
    }
    return true;
}

DeviceHandle openPipe(const std::string& path) {
    // Only a busy pipe leads to another round. Waiting reserves nothing: another client may take
    // the free instance first, so the open can find the pipe busy again.
    for (;;) {
        uint32_t error = platform::kErrorSuccess;
        std::unique_ptr<platform::PipeClient> pipe =
            platform::PipeClient::Open(path, platform::kPipeOpenTimeoutMs, &error);
        if (pipe) {
            DeviceHandle handle(new DeviceObject);
            handle->pipe = std::move(pipe);
            return handle;
        }
        if (error != platform::kErrorPipeBusy) {
            KYVLOG(kLogError) << "open: " << path << ": can't connect to the device, path=" << path
                              << ", GetLastError()=" << int32_t(error);
            // Set after the logging, so that nothing done there can replace the code.
            platform::SetLastError(error); // the caller tells a missing pipe from the others
            return nullptr;
        }
        KYVLOG(kLogError) << "open: " << path << ": pipe is busy error, wait for pipe ready";
        if (!platform::WaitNamedPipe(path, platform::kPipeWaitDefault)) {
            return nullptr;
        }
    }
}

} // namespace

DeviceHandle openDevice(const std::string& path, uint32_t access) {
    // Pipes take no account of access; it matters only for devices.
    if (isPipePath(path)) {
        return openPipe(path);
    }
    // This is the platform's own DeviceHandle, which is then wrapped in the DeviceHandle of this
    // namespace.
    std::unique_ptr<platform::deviceio::DeviceHandle> device;
    const uint32_t error = platform::deviceio::OpenDevice(path, access, &device);
    if (error != platform::kErrorSuccess) {
        KYVLOG(kLogError) << "open: " << path << ": can't connect to the device, path=" << path
                          << ", GetLastError()=" << int32_t(error);
        return nullptr;
    }
    DeviceHandle handle(new DeviceObject);
    handle->device = std::move(device);
    return handle;
}

int readDevice(const DeviceHandle& handle, Overlapped* overlapped, uint8_t* buffer, int size, int timeout) {
    *overlapped = Overlapped();
    // Rejected arguments return kResultFailed with overlapped->error still 0, so callers must
    // judge by the return value and not by the error field.
    if (!handle || buffer == nullptr || size < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    uint32_t error = platform::kErrorSuccess;
    if (handle->pipe) {
        size_t got = 0;
        if (!handle->pipe->Read(buffer, static_cast<size_t>(size), &got,
                                static_cast<uint32_t>(effectiveTimeout(timeout)))) {
            error = platform::GetLastError();
            // Success here keeps the count in got: 12 bytes read before the close return 12, none
            // return 0.
            if (error == platform::kErrorBrokenPipe) {
                error = platform::kErrorSuccess; // the server's end is closed: the answer is complete
            }
        }
        transferred = static_cast<uint32_t>(got);
    } else if (handle->device) {
        error = handle->device->Read(buffer, static_cast<uint32_t>(size), effectiveTimeout(timeout), &transferred);
    } else {
        return kResultFailed;
    }
    return resultOf(error, transferred, overlapped);
}

int writeDevice(const DeviceHandle& handle, Overlapped* overlapped, const uint8_t* data, int size, int timeout) {
    *overlapped = Overlapped();
    // Null data is accepted when size is 0, unlike the buffer of readDevice.
    if (!handle || (data == nullptr && size > 0) || size < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    uint32_t error = platform::kErrorSuccess;
    if (handle->pipe) {
        size_t written = 0;
        if (!handle->pipe->Write(data, static_cast<size_t>(size), &written,
                                 static_cast<uint32_t>(effectiveTimeout(timeout)))) {
            error = platform::GetLastError();
        }
        transferred = static_cast<uint32_t>(written);
    } else if (handle->device) {
        error = handle->device->Write(data, static_cast<uint32_t>(size), effectiveTimeout(timeout), &transferred);
    } else {
        return kResultFailed;
    }
    // If the platform reports success, its count is returned even when it is below size; there is
    // no loop here to send the rest.
    return resultOf(error, transferred, overlapped);
}

int controlDevice(const DeviceHandle& handle, Overlapped* overlapped, uint32_t code, uint8_t* out, int outSize,
                  int timeout) {
    *overlapped = Overlapped();
    // A handle that reached a pipe has no device and fails here.
    if (!handle || !handle->device || outSize < 0) {
        return kResultFailed;
    }
    uint32_t transferred = 0;
    const uint32_t error =
        handle->device->Control(code, out, static_cast<uint32_t>(outSize), effectiveTimeout(timeout), &transferred);
    return resultOf(error, transferred, overlapped);
}

} // namespace kyvio
