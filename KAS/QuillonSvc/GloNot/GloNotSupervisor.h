#pragma once
#include "AppParam/IAppParamManager.h"
#include "GloNot/IGloNotIntComListener.h"
#include "GloNot/IGloNotIntComNotifier.h"
#include "GloNot/IGloNotSupervisor.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/IComFlowSupervisor.h"

#include <memory>

namespace quillon {

// The service-wide side of the notifications: the notification pipe, the internal notifier pipe and the
// internal listener pipe, all named after "AppUniqueID".
class GloNotSupervisor : public IGloNotSupervisor {
public:
    // build makes the internal listener's flows.
    GloNotSupervisor(ILogger* logger, IAppParamManager* params, ComFlowBuilder build);
    ~GloNotSupervisor() override;

    bool Initialize() override;

private:
    int initialized_ = 0;
    ILogger* logger_;
    IAppParamManager* params_;
    ComFlowBuilder build_;
    std::unique_ptr<IGloNotExtComManager> manager_;
    std::unique_ptr<IGloNotIntComListener> listener_;
    std::unique_ptr<IGloNotIntComNotifier> notifier_;
};

} // namespace quillon
