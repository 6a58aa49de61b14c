#pragma once
#include "ExtCom/GenericComFlowSupervisor.h"

namespace quillon {

// Flow 3 on the internal notification listener pipe: reads one 12-byte request (client kind, record address,
// record size), hands it to the notification pipe's manager and answers 1 when a client took the record.
class LNSComFlowSupervisor : public GenericComFlowSupervisor {
public:
    static constexpr int kRequestSize = 12;

    explicit LNSComFlowSupervisor(ILogger* logger);
    ~LNSComFlowSupervisor() override;

    void ThreadProcessing() override;
};

} // namespace quillon
