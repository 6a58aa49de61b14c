#pragma once
// Sets up the software-update check and its control pipe when "CheckForSWUpdateSvc" is on, starts the check
// when the stored user choice (or, without one, "CheckForSWUpdateSvcDefState") says so, and removes the
// published status key when the check is off or cannot be set up. Used by the service's start and stop
// threads only.
#include "AppParam/IAppParamManager.h"
#include "ChkSwUpd/IChkSwUpdExtComManager.h"
#include "ChkSwUpd/IChkSwUpdManager.h"
#include "ChkSwUpd/IChkSwUpdSupervisor.h"
#include "Logger/ILogger.h"
#include "PipeListener/IComFlowSupervisor.h"
#include "centrepipes/PipeNames.h"

#include <memory>
#include <string>

namespace quillon {

class ChkSwUpdSupervisor : public IChkSwUpdSupervisor {
public:
    // The name the control pipe starts with; the unique ID follows it.
    static constexpr const char16_t* kPipeNamePrefix = centrepipes::kSwUpdPipePrefixW;
    // The status key below "AppRegPath".
    static constexpr const char16_t* kStatusKeyName = u"ChkSwUpd";

    // params: not owned, outlives the supervisor; build makes the control pipe's flows. logger may be null.
    ChkSwUpdSupervisor(ILogger* logger, IAppParamManager* params, ComFlowBuilder build);
    // Deletes the control-pipe server, then the manager (which stops the check).
    ~ChkSwUpdSupervisor() override;

    bool Initialize() override;

    // Deletes HKEY_LOCAL_MACHINE\<AppRegPath>\ChkSwUpd; logs a warning when that fails (also when absent).
    void ResetUpdateCheckInfo();

    // The manager while the check is set up, else null (not owned by the caller).
    IChkSwUpdManager* Manager() const { return manager_.get(); }

private:
    ILogger* logger_;
    IAppParamManager* params_;
    ComFlowBuilder build_;
    std::unique_ptr<IChkSwUpdManager> manager_;
    std::unique_ptr<IChkSwUpdExtComManager> server_;
    std::u16string statusKey_;
    bool initialized_ = false;
};

} // namespace quillon
