#pragma once
// The client of the centre service's notification pipe (see IKASClientManager). Its worker loops until
// stopped: open the pipe ("\\.\pipe\" + the configured "serveraddress"), switch to message mode, write the
// client kind (4 bytes, little-endian), then read records and hand each to the sink, replying when configured
// to; when the connection cannot be made or ends, it pauses and starts again: the reconnect delay after a
// connection that was made, then twice as long after each cycle in a row that found no centre, up to 30 s
// (ReconnectBackoff), so an absent centre costs a few attempts a minute.
//
// Configuration (two parallel lists): "serveraddress" (the pipe name after "\\.\pipe\"), "shutdowntimeout"
// (join time-out in ms; 0 when missing or not a number). Every wait and sleep of the worker ends at once on
// Stop, so the worker never outlives the object.
#include "ConfigurationList.h"
#include "../GenericThreadManager.h"
#include "IKASClientManager.h"
#include "IKASClientManagerEvent.h"
#include "ReconnectBackoff.h"

#include "platform/Event.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform {
class PipeClient;
}

namespace Tarn {

class KASClientManager : public IKASClientManager, public GenericThreadManager {
public:
    // The sink is not owned and must outlive the client.
    KASClientManager(IKASClientManagerEvent* sink, const ConfigList& keys, const ConfigList& values);
    ~KASClientManager() override;

    bool Start(int32_t clientKind, int32_t reconnectDelayMs, int32_t replyMode, int32_t sizeCheck, uint8_t* readBuffer,
               int32_t readSize) override;
    void Stop() override;

    // "\\.\pipe\" + the server address (at most 511 characters).
    const std::string& PipeName() const { return pipeName_; }
    int32_t ShutdownTimeout() const { return shutdownTimeout_; }
    // The size of the record in the read buffer; for the sink, on the client's thread.
    size_t LastRecordSize() const { return lastRecordSize_; }

protected:
    void run() override;
    // Every pause of the worker (between attempts to open the pipe, and before a reconnection): true once ms
    // milliseconds have passed, false at once when the client is stopped. On the worker's thread.
    virtual bool Pause(uint32_t ms);

private:
    // One connection, until it ends; the sink is told when it could not be made. True when the pipe was opened
    // and the client kind written.
    bool ManageConnection();
    bool WriteWhole(platform::PipeClient& pipe, const uint8_t* data, size_t size);

    std::string pipeName_;
    int32_t shutdownTimeout_ = 0;
    int32_t clientKind_ = 0;
    // Starts from the reconnect delay given to Start (2000 ms until then).
    ReconnectBackoff backoff_;
    int32_t replyMode_ = 0;
    int32_t sizeCheck_ = 0;
    uint8_t* readBuffer_ = nullptr;
    int32_t readSize_ = 0;
    size_t lastRecordSize_ = 0;
    const uint8_t* reply_ = nullptr;
    int32_t replySize_ = 0;
    // Manual reset: every wait of the worker includes it and none consumes it.
    std::unique_ptr<platform::Event> stopEvent_;
    IKASClientManagerEvent* sink_;
};

} // namespace Tarn
