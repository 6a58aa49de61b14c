/*
 * Starts no pipe and no thread; it logs its initialisation and its end, and keeps the parameters
 * manager only to test it for null.
 */
#include "GloNot/IdleGloNotSupervisor.h"

#include "Logger/LogLevel.h"

namespace quillon {

IdleGloNotSupervisor::IdleGloNotSupervisor(ILogger* logger, IAppParamManager* params) : logger_(logger), params_(params) {}

IdleGloNotSupervisor::~IdleGloNotSupervisor() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdleGloNotSupervisor] [Destructing] {%s}", kLevelInfo, u"quillon::IdleGloNotSupervisor::~IdleGloNotSupervisor");
    }
}

bool IdleGloNotSupervisor::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdleGloNotSupervisor] [Initializing] [component not built in: nothing runs] {%s}", kLevelInfo,
                     u"quillon::IdleGloNotSupervisor::Initialize");
    }
    // A null parameters manager is reported as a failed start.
    return params_ != nullptr;
}

} // namespace quillon
