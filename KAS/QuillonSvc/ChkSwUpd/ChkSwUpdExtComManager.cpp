/*
 * Connects the update check manager to the pipe server base class, which does the listening and
 * the serving of clients. Initialize hands the manager over in the collaborators and starts
 * serving; the destructor stops serving. The manager is not owned, so it must outlive this object.
 */
#include "ChkSwUpd/ChkSwUpdExtComManager.h"

#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"

#include <utility>

namespace quillon {

ChkSwUpdExtComManager::ChkSwUpdExtComManager(ILogger* logger, const std::string& pipeName, ComFlowBuilder build)
    : FlowPipeServer(logger, utility::ToWideString(pipeName), u"ChkSwUpdExtComManager", {kFlowUpdateControl},
                     std::move(build)) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [ChkSwUpdExtComManager] [Creating] {%s}", kLevelInfo,
                    u"quillon::ChkSwUpdExtComManager::ChkSwUpdExtComManager");
    }
}

ChkSwUpdExtComManager::~ChkSwUpdExtComManager() {
    if (Logger() != nullptr) {
        Logger()->Log(u"[%s] [ChkSwUpdExtComManager] [Destructing] {%s}", kLevelInfo,
                      u"quillon::ChkSwUpdExtComManager::~ChkSwUpdExtComManager");
    }
    // Serving ends before the pointer is cleared and before the base class is destroyed.
    StopServing();
    manager_ = nullptr;
}

bool ChkSwUpdExtComManager::Initialize(IChkSwUpdManager* manager) {
    const char16_t* method = u"quillon::ChkSwUpdExtComManager::Initialize";
    ILogger* logger = Logger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] {%s}", kLevelInfo, method);
    }
    // Serving starts only from the created state, and a null manager is refused before anything is
    // changed.
    if (ServerState() != kStateCreated || manager == nullptr) {
        return false;
    }
    manager_ = manager;
    FlowCollaborators collaborators;
    collaborators.updateManager = manager;
    if (StartServing(collaborators, u"") != 1) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] [fail] {%s}", kLevelInfo, method);
        }
        // A failed start keeps no pointer to a manager that the caller may now delete.
        manager_ = nullptr;
        return false;
    }
    if (logger != nullptr) {
        logger->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

} // namespace quillon
