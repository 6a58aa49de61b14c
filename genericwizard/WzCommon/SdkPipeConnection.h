#pragma once
// One connection to the centre service's broker pipe ("\\.\pipe\ExtCom" + PrinterID) on its SDK flow: opened
// with the caller's retry rules, switched to message mode, flow number written. Records are exchanged whole
// (1184 bytes each way); any short transfer fails. The connection closes with the object.
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"
#include "centrepipes/PipeNames.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace platform {
class PipeClient;
}

namespace wizard {

class ILogger;

class SdkPipeConnection {
public:
    static constexpr const char* kPipePrefix = centrepipes::kExtComPipePrefix;
    static constexpr uint32_t kWaitMs = 3000;

    // The retry rules while the pipe cannot be opened.
    enum class RetryRules {
        // Communication layer: up to 18 sleeps of 500 ms on a missing pipe, four wait time-outs.
        CommLayer,
        // Centre requests: up to 9 sleeps of 250 ms, four wait time-outs, each failure logged.
        CentreRequest,
    };

    ~SdkPipeConnection();

    // Null when the pipe cannot be opened, set to message mode or the flow number written.
    static std::unique_ptr<SdkPipeConnection> Connect(const QString& pipeName, RetryRules rules, ILogger* logger);

    // Writes the record and, when reply is given, reads one record into it.
    bool Send(const centrepipes::SDKComMessage& record);
    bool Receive(centrepipes::SDKComMessage* reply);
    bool Exchange(const centrepipes::SDKComMessage& request, centrepipes::SDKComMessage* reply) {
        return Send(request) && Receive(reply);
    }

private:
    explicit SdkPipeConnection(std::unique_ptr<platform::PipeClient> client);
    std::unique_ptr<platform::PipeClient> client_;
};

// The pipe name of a printer's broker, from the PrinterID read into buffer (UTF-16LE).
QString BrokerPipeName(const uint8_t* printerId);

} // namespace wizard
