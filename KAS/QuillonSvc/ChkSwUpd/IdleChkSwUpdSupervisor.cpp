/*
 * Takes the supervisor's place where the component is not built in: it starts nothing and only
 * logs. Initialize still reports success when it has a parameters manager, because a false result
 * would end the service's start.
 */
#include "ChkSwUpd/IdleChkSwUpdSupervisor.h"

#include "Logger/LogLevel.h"

namespace quillon {

IdleChkSwUpdSupervisor::IdleChkSwUpdSupervisor(ILogger* logger, IAppParamManager* params) : logger_(logger), params_(params) {}

IdleChkSwUpdSupervisor::~IdleChkSwUpdSupervisor() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdleChkSwUpdSupervisor] [Destructing] {%s}", kLevelInfo, u"quillon::IdleChkSwUpdSupervisor::~IdleChkSwUpdSupervisor");
    }
}

bool IdleChkSwUpdSupervisor::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdleChkSwUpdSupervisor] [Initializing] [component not built in: nothing runs] {%s}", kLevelInfo,
                     u"quillon::IdleChkSwUpdSupervisor::Initialize");
    }
    return params_ != nullptr;
}

} // namespace quillon
