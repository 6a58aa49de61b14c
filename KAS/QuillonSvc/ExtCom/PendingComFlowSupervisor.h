#pragma once
#include "ExtCom/GenericComFlowSupervisor.h"

#include <string>

namespace quillon {

// Stand-in for a flow whose protocol is not part of the service yet (language monitor 1, SDK 2): it says so
// in the debug log and ends the connection at once, so the client
// sees its first read fail rather than hang.
class PendingComFlowSupervisor : public GenericComFlowSupervisor {
public:
    PendingComFlowSupervisor(ILogger* logger, const std::u16string& className);
    ~PendingComFlowSupervisor() override;

    void ThreadProcessing() override;

private:
    std::u16string className_;
};

} // namespace quillon
