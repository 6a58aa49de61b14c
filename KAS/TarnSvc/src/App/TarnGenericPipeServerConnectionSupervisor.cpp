/*
 * Reads the settings of pipe sessions from the configuration lists, replacing values that a
 * session could not work with, and starts a session's thread.
 */
#include "TarnGenericPipeServerConnectionSupervisor.h"

#include "TarnKeys.h"

namespace Tarn {

PipeSessionConfig PipeSessionConfig::FromLists(const ConfigList& names, const ConfigList& values) {
    PipeSessionConfig config;
    config.receiveBufferSize = ConfigUInt32(names, values, kKeyPipeReceiveBufferSize, 1024);
    if (config.receiveBufferSize == 0) {
        config.receiveBufferSize = 1; // a read of 0 bytes would never finish a message
    }
    config.shutdownTimeoutMs = ConfigInt32(names, values, kKeyPipeShutdownTimeout, 0);
    if (config.shutdownTimeoutMs < 0) {
        config.shutdownTimeoutMs = 0;
    }
    config.logRequest = ConfigText(names, values, kKeyLogRequest, kFalse) == kTrue;
    // The default is 16 * 1024 * 1024 bytes. Zero is not replaced here, unlike for the buffer
    // size.
    config.maxRequestSize = ConfigUInt32(names, values, kKeyPipeMaxRequestSize, 16777216);
    return config;
}

TarnGenericPipeServerConnectionSupervisor::TarnGenericPipeServerConnectionSupervisor(
    ITransversalContextProvider* registry, IPipeListener* instance, const PipeSessionConfig& config)
    : registry_(registry), instance_(instance), config_(config) {}

// The time-out is set before the thread exists. FromLists has raised negative values to 0, so the
// cast to unsigned cannot turn one into a huge time-out.
bool TarnGenericPipeServerConnectionSupervisor::Start() {
    SetShutdownTimeout(static_cast<unsigned>(config_.shutdownTimeoutMs));
    return StartThread(0);
}

} // namespace Tarn
