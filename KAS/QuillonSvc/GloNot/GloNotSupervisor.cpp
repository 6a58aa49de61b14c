/*
 * Builds and starts the three notification pipes as one unit: the external manager, the internal
 * notifier and the internal listener, their names ending in the same AppUniqueID. Either all three
 * start and Initialize returns true, or none is kept. Requests to the listener end up at the
 * manager, which fixes the order of starting and stopping.
 */
#include "GloNot/GloNotSupervisor.h"

#include "GloNot/FactoryGloNotIntComListener.h"
#include "GloNot/FactoryGloNotIntComNotifier.h"
#include "GloNot/GloNotPipeNames.h"
#include "Logger/LogLevel.h"
#include "Notification/FactoryGloNotExtComManager.h"
#include "Notification/GloNotExtComManager.h"

#include <new>
#include <utility>

namespace quillon {

GloNotSupervisor::GloNotSupervisor(ILogger* logger, IAppParamManager* params, ComFlowBuilder build)
    : logger_(logger), params_(params), build_(std::move(build)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotSupervisor] [Creating] {%s}", kLevelInfo,
                     u"quillon::GloNotSupervisor::GloNotSupervisor");
    }
}

GloNotSupervisor::~GloNotSupervisor() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotSupervisor] [Destructing] {%s}", kLevelInfo,
                     u"quillon::GloNotSupervisor::~GloNotSupervisor");
    }
    // The listener's flows use the manager, so the listener goes first and the manager last.
    listener_.reset();
    notifier_.reset();
    manager_.reset();
}

bool GloNotSupervisor::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotSupervisor] [Initializing] {%s}", kLevelInfo,
                     u"quillon::GloNotSupervisor::Initialize");
    }
    if (initialized_ != 0) {
        return false;
    }
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    const std::u16string notifierName = std::u16string(kGloNotIntComNotifierPipePrefix) + uniqueId;
    const std::u16string listenerName = std::u16string(kGloNotIntComListenerPipePrefix) + uniqueId;
    const std::u16string notificationName = std::u16string(kNotificationPipePrefix) + uniqueId;
    manager_ = FactoryGloNotExtComManager::Build(logger_, notificationName, params_);
    notifier_ = FactoryGloNotIntComNotifier::Build(logger_, notifierName, params_);
    // build_ is copied, not moved, so Initialize can be called again after a failure.
    listener_ = FactoryGloNotIntComListener::Build(logger_, listenerName, build_);
    // The chain stops at the first failure; the listener starts last, when the manager it hands
    // requests to is already initialised.
    if (manager_ && notifier_ && listener_ && manager_->Initialize() == 1 && notifier_->Initialize() == 1 &&
        listener_->Initialize(manager_.get()) == 1) {
        initialized_ = 1;
        return true;
    }
    listener_.reset();
    notifier_.reset();
    manager_.reset();
    return false;
}

} // namespace quillon
