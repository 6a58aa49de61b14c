#pragma once
// One device path (a USB interface path, or a named pipe "\\.\pipe\NAME") opened and one read, write or
// control request run on it with a time-out (milliseconds;
// below 1 means 30000). Results of the three requests: the bytes transferred, or
//   -1 the request failed (or the handle is not open), -2 it completed but its result could not be fetched,
//   -3 the time-out ran out (the request is cancelled: the buffer may be reused at once), -4 the wait failed.
// A read on a pipe whose server has closed its end returns 0: the end of the answer. Only openDevice logs. A
// handle is closed by its owner (resetting it).
#include "ConnectionIo.h"

#include "platform/DeviceIo.h"
#include "platform/PipeClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kyvio {

// What an open path reaches: a device or a pipe.
struct DeviceObject {
    std::unique_ptr<platform::deviceio::DeviceHandle> device;
    std::unique_ptr<platform::PipeClient> pipe;
};
using DeviceHandle = std::unique_ptr<DeviceObject>;

// The record of one request, cleared by each call; afterwards it holds the request's outcome.
struct Overlapped {
    uint32_t error = 0;       // the platform error of the request, 0 when it succeeded
    uint32_t transferred = 0; // bytes transferred
};

constexpr int kResultNotFetched = -2;
constexpr int kResultTimedOut = -3;
constexpr int kResultWaitFailed = -4;

// Null (the invalid handle) when the path cannot be opened; a pipe that cannot be opened leaves its error
// in platform::GetLastError (kErrorFileNotFound: nothing serves it).
DeviceHandle openDevice(const std::string& path, uint32_t access);
int readDevice(const DeviceHandle& handle, Overlapped* overlapped, uint8_t* buffer, int size, int timeout);
int writeDevice(const DeviceHandle& handle, Overlapped* overlapped, const uint8_t* data, int size, int timeout);
int controlDevice(const DeviceHandle& handle, Overlapped* overlapped, uint32_t code, uint8_t* out, int outSize,
                  int timeout);

} // namespace kyvio
