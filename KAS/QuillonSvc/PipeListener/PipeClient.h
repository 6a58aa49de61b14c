#pragma once
#include "Logger/ILogger.h"
#include "PipeListener/IPipeClient.h"
#include "PipeListener/IPipeClientEvent.h"
#include "Thread/GenericThreadManager.h"

#include <string>

namespace quillon {

// Keeps a connection to one of the service's own pipes alive on its own thread: announces itself with the
// 4-byte value 4 and calls its owner for every 4-byte message. After a lost or failed connection it tries
// again 3000 ms later, until stopped.
class PipeClient : public IPipeClient, public GenericThreadManager {
public:
    static constexpr int32_t kClientKind = 4;
    static constexpr uint32_t kReconnectPauseMs = 3000;
    static constexpr uint32_t kWaitPipeMs = 3000;
    static constexpr uint32_t kRetryPauseMs = 500;
    static constexpr int kMaxAttempts = 18;
    static constexpr int kMaxBusyTimeouts = 3;

    PipeClient(ILogger* logger, IPipeClientEvent* owner, const std::u16string& pipeName);
    ~PipeClient() override;

    int Start() override;
    void Stop() override;

    void ThreadProcessing() override;

private:
    void ManageCommunication();

    std::u16string pipeName_;
    IPipeClientEvent* owner_;
};

} // namespace quillon
