#pragma once
#include "ExtCom/GenericComFlowSupervisor.h"
#include "centrepipes/SwUpdControlRecord.h"

namespace quillon {

// Flow 6 on the software-update control pipe: one 12-byte request (command, argument, result) per connection.
// Command 1 enables the periodic update check, 2 disables it (argument: nonzero for the global setting),
// 3 skips the update currently offered (result always 1). The request comes back with its result; an unreadable
// request or an unknown command ends the connection without an answer.
class CSUComFlowSupervisor : public GenericComFlowSupervisor {
public:
    static constexpr int kRequestSize = static_cast<int>(centrepipes::kSwUpdControlRecordSize);

    explicit CSUComFlowSupervisor(ILogger* logger);
    ~CSUComFlowSupervisor() override;

    void ThreadProcessing() override;
};

} // namespace quillon
