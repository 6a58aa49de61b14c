#pragma once
#include "PipeListener/FlowPipeServer.h"
#include "ExtCom/IExtComManager.h"
#include "Logger/ILogger.h"

#include <memory>
#include <string>

namespace quillon {

// The broker of one printer. One pipe instance always waits for the next client; each client writes its flow
// number (1 language monitor, 2 SDK) and gets its flow, served on the thread that accepted the connection and
// deleted when the client leaves. Other flow numbers are refused: the connection is closed at once.
class ExtComManager : public IExtComManager, public FlowPipeServer {
public:
    ExtComManager(ILogger* logger, const std::u16string& pipeName);
    ~ExtComManager() override;

    int Initialize(PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
                   ILocNotSupervisor* notifier) override;

private:
    PrinterInstance* printer_ = nullptr;
    IBidiCom* communication_ = nullptr;
    IStatusManager* statusManager_ = nullptr;
    ILocNotSupervisor* notifier_ = nullptr; // kept, not handed to the flows
    std::u16string printerName_;
    // The printer's client-flow events, open while the broker serves, shared by its flows.
    std::shared_ptr<void> flowEvents_;
};

} // namespace quillon
