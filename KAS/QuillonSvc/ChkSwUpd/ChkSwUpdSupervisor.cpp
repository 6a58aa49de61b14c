/*
 * Decides at service start whether update checking runs at all, and owns the two objects that do
 * it. Initialize reads the parameters and either removes the stored check state, when the feature
 * is disabled, or builds the check manager and its pipe server and starts a run if the stored or
 * default setting asks for it. The server uses the manager, so the manager is initialised first
 * and destroyed last.
 */
#include "ChkSwUpd/ChkSwUpdSupervisor.h"

#include "ChkSwUpd/FactoryChkSwUpdExtComManager.h"
#include "ChkSwUpd/FactoryChkSwUpdManager.h"
#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"

#include "platform/Registry.h"
#include "platform/WinError.h"
#include "updatecomponents/InstalledVersion.h"

#include <utility>

namespace quillon {

namespace reg = platform::registry;

namespace {

// The installed suite's "DisplayVersion" under HKEY_LOCAL_MACHINE\<setupRegPath>; empty when absent.
std::string GetInstalledSuiteVersion(const std::string& setupRegPath) {
    return updatecomponents::ReadInstalledVersion(setupRegPath, updatecomponents::kCentreVersionRule);
}

} // namespace

ChkSwUpdSupervisor::ChkSwUpdSupervisor(ILogger* logger, IAppParamManager* params, ComFlowBuilder build)
    : logger_(logger), params_(params), build_(std::move(build)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Creating] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdSupervisor::ChkSwUpdSupervisor");
    }
}

ChkSwUpdSupervisor::~ChkSwUpdSupervisor() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Destructing] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdSupervisor::~ChkSwUpdSupervisor");
    }
    // The server holds a plain pointer to the manager and must be gone before it.
    server_.reset();
    manager_.reset();
}

bool ChkSwUpdSupervisor::Initialize() {
    const char16_t* method = u"quillon::ChkSwUpdSupervisor::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] {%s}", kLevelInfo, method);
    }
    if (initialized_ || params_ == nullptr) {
        return false;
    }
    const AppParam param = params_->GetAppParam();
    // Set before the branches below, because ResetUpdateCheckInfo deletes this key on both the
    // disabled and the failure path.
    statusKey_ = param.AppRegPath + u"\\" + kStatusKeyName;
    if (param.CheckForSWUpdateSvc == 0) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] [Service disabled] {%s}", kLevelInfo, method);
        }
        // Deleting the key also drops runGlobalStatus and excludedVer: if the feature is enabled
        // again later, the default state applies and no version is excluded.
        ResetUpdateCheckInfo();
        initialized_ = true;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] [pass] {%s}", kLevelInfo, method);
        }
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] [Service enabled] {%s}", kLevelInfo, method);
    }
    const std::string installed = GetInstalledSuiteVersion(param.SetupRegPath);
    manager_ = FactoryChkSwUpdManager::Build(logger_);
    server_ = FactoryChkSwUpdExtComManager::Build(logger_, std::u16string(kPipeNamePrefix) + param.AppUniqueID, build_);
    // Evaluated left to right, so the pipe opens to clients only after the manager has been
    // initialised.
    bool ok = manager_ != nullptr && server_ != nullptr &&
              manager_->Initialize(installed, param.SWCheckURL, param.SWTarget, statusKey_) &&
              server_->Initialize(manager_.get());
    // initialized_ stays false, so a later call may try again with new objects.
    if (!ok) {
        server_.reset();
        manager_.reset();
        ResetUpdateCheckInfo();
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] [fail] {%s}", kLevelInfo, method);
        }
        return false;
    }
    // A stored choice wins over the configured default. Start(1) stores 1 itself, so the default
    // matters only until the first global start or stop. The result of Start is not checked:
    // initialisation passes even if no run began.
    if (manager_->IsGlobalStatusUndefined() != 0) {
        if (param.CheckForSWUpdateSvcDefState != 0) {
            manager_->Start(1);
        }
    } else if (manager_->IsGlobalStatusEnabled() != 0) {
        manager_->Start(1);
    }
    initialized_ = true;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [Initializing] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

void ChkSwUpdSupervisor::ResetUpdateCheckInfo() {
    // A failed delete is only logged and does not change what Initialize returns.
    if (reg::DeleteKey(reg::Root::LocalMachine, utility::ToNarrowString(statusKey_)) != platform::kErrorSuccess &&
        logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdSupervisor] [ResetUpdateCheckInfo] [fail] {%s}", kLevelWarning,
                     u"quillon::ChkSwUpdSupervisor::ResetUpdateCheckInfo");
    }
}

} // namespace quillon
