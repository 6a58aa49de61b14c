#pragma once
// One instance of the framework service's pipe "\\.\pipe\<serveraddress><uniqueid>": message type and message
// read mode, open to every local user (remote clients cannot reach a local socket). Its thread connects the
// client, reports it to the server, waits until the instance is stopped, then disconnects and closes it.
#include "../GenericThreadManager.h"
#include "App/IPipeListener.h"

#include "platform/Event.h"
#include "platform/PipeServer.h"

#include <atomic>
#include <memory>
#include <string>

namespace Tarn {

class IPipeListenerEvent;

class PipeListener : public IPipeListener, public GenericThreadManager {
public:
    // A read or write that does not complete within this time closes the instance (so a client that sends
    // nothing is disconnected after about 10 s).
    static constexpr uint32_t kIoTimeoutMs = 9900;
    // A write has that time, and a large one besides the time its bytes take at this least rate (bytes per
    // millisecond, 1 MiB/s): a client that reads a 64 MiB answer on a busy machine gets it whole.
    static constexpr uint32_t kLeastWriteBytesPerMs = 1024;
    static uint32_t WriteTimeoutMs(uint32_t length) { return kIoTimeoutMs + length / kLeastWriteBytesPerMs; }

    // pipeName: the whole name ("\\.\pipe\..."); joinTimeoutMs: the join time-out of the instance thread (0 or
    // less: without limit); sink: receives the callbacks (not owned, may be null).
    PipeListener(const std::string& pipeName, int joinTimeoutMs, IPipeListenerEvent* sink);
    // Stops the instance and joins its thread (after the join time-out, without limit, logged).
    ~PipeListener() override;

    bool Start() override;
    void Stop() override;
    void Terminate() override;
    bool Write(const char* data, uint32_t length, uint32_t* written) override;
    int Read(char* buffer, uint32_t capacity, uint32_t* read) override;

    // The connected client's process id, platform::kPipeNoPeer when none.
    uint32_t PeerPid() const;

protected:
    void run() override;

private:
    std::string pipeName_;
    int joinTimeout_;
    IPipeListenerEvent* sink_;
    std::atomic<bool> terminated_{false};
    std::unique_ptr<platform::Event> closeEvent_; // manual reset: every wait of the instance sees it
    std::unique_ptr<platform::PipeServer> pipe_;
};

} // namespace Tarn
