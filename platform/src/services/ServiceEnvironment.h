#pragma once
// What the layer hands the program it starts as a service: its service name, the token of this start (also
// recorded in the services table) and the descriptor on which the dispatcher reports that it is connected.
namespace platform {
namespace services {

constexpr const char* kServiceNameVariable = "KYVERN_SERVICE_NAME";
constexpr const char* kServiceTokenVariable = "KYVERN_SERVICE_TOKEN";
constexpr const char* kServiceReadyFdVariable = "KYVERN_SERVICE_READY_FD";

// The descriptor number the ready pipe has in the started program.
constexpr int kServiceReadyFd = 3;

// Records on the ready pipe: one tag byte and a 32-bit little-endian value.
constexpr char kReadyTagExecFailed = 'E'; // errno of a failed exec (the launcher's own, read as the pipe's)
constexpr char kReadyTagConnected = 'R';  // the dispatcher is connected (value 0)
constexpr unsigned kReadyRecordSize = 5;

// Folder under run/ holding each running service's control socket "<id>.<pid>.sock".
constexpr const char* kServiceSocketFolder = "svc";

} // namespace services
} // namespace platform
