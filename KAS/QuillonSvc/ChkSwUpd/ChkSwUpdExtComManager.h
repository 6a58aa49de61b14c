#pragma once
// Serves the software-update control pipe with the service's pipe listener and flow classes, as the printer's
// broker serves its pipe: one instance always waits for the next client; a client that announces flow 6 is
// served by CSUComFlowSupervisor on the thread that accepted it (one 12-byte request to the check manager and
// its answer); any other flow number ends the connection at once. Finished instances are deleted by the
// clean-up worker; the destructor ends every connection.
#include "ChkSwUpd/IChkSwUpdExtComManager.h"
#include "PipeListener/FlowPipeServer.h"
#include "Logger/ILogger.h"

#include <string>

namespace quillon {

class ChkSwUpdExtComManager : public IChkSwUpdExtComManager, public FlowPipeServer {
public:
    // pipeName: "\\.\pipe\ChkSwUpdExtCom" + the unique ID; build makes the flow of each client. logger may be
    // null.
    ChkSwUpdExtComManager(ILogger* logger, const std::string& pipeName, ComFlowBuilder build);
    ~ChkSwUpdExtComManager() override;

    bool Initialize(IChkSwUpdManager* manager) override;

private:
    IChkSwUpdManager* manager_ = nullptr;
};

} // namespace quillon
