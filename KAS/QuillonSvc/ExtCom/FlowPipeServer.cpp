#include "ExtCom/FlowPipeServer.h"

#include "ExtCom/FactoryComFlowSupervisor.h"
#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/PipeNames.h"

#include <algorithm>
#include <utility>

namespace quillon {

FlowPipeServer::FlowPipeServer(ILogger* logger, const std::u16string& pipeName, const char16_t* ownerClass,
                               std::vector<uint32_t> flows)
    : logger_(logger), pipeName_(BoundedPipeName(pipeName)), ownerClass_(ownerClass), flows_(std::move(flows)),
      cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)) {}

FlowPipeServer::~FlowPipeServer() { StopServing(); }

int FlowPipeServer::StartServing(const FlowCollaborators& collaborators, const std::u16string& logContext) {
    if (state_.load() != kStateCreated) {
        return 0;
    }
    collaborators_ = collaborators;
    logContext_ = logContext;
    if (!cleanup_->Start()) {
        return 0;
    }
    if (CreateListener() != 1) {
        cleanup_->Stop();
        collaborators_ = FlowCollaborators();
        return 0;
    }
    state_ = kStateServing;
    return 1;
}

void FlowPipeServer::StopServing() {
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        if (state_.load() == kStateClosing) {
            return;
        }
        state_ = kStateClosing;
    }
    cleanup_->Stop();
    std::lock_guard<std::mutex> guard(clientLock_);
    for (auto& entry : clients_) {
        // A flow runs on its listener's thread: stop its printer work, end the connection and wait for the
        // thread (deleting the listener joins it) before the flow goes.
        if (entry.second != nullptr) {
            entry.second->RequestStop();
        }
        entry.first->Terminate();
        delete entry.first;
        delete entry.second;
    }
    clients_.clear();
    DeleteListeners(finished_);
    collaborators_ = FlowCollaborators();
}

bool FlowPipeServer::Carries(int flowNumber) const {
    return flowNumber > 0 &&
           std::find(flows_.begin(), flows_.end(), static_cast<uint32_t>(flowNumber)) != flows_.end();
}

int FlowPipeServer::CreateListener() {
    return StartRecordedListener(logger_, this, pipeName_, clientLock_, state_, kStateClosing, clients_,
                                 [](IPipeListener*, IComFlowSupervisor**) { return true; });
}

void FlowPipeServer::OnClientConnected(IPipeListener*) { CreateListener(); }

void FlowPipeServer::OnClientTypeReceived(IPipeListener* listener) {
    const int flowNumber = listener->GetClientType();
    if (!Carries(flowNumber)) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [%s] [refused flow] [%d]%s {%s}", kLevelInfo, ownerClass_,
                         static_cast<int32_t>(flowNumber), logContext_,
                         u"quillon::FlowPipeServer::OnClientTypeReceived");
        }
        listener->Stop();
        return;
    }
    IComFlowSupervisor* flow = FactoryComFlowSupervisor::Build(logger_, static_cast<uint32_t>(flowNumber));
    if (flow == nullptr) {
        listener->Stop();
        return;
    }
    if (!LockUnlessShuttingDown(clientLock_, state_, kStateClosing)) {
        delete flow;
        listener->Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
        clients_[listener] = flow;
    }
    // The flow is deleted by the disconnection that follows, or by StopServing after this thread has ended.
    flow->Serve(listener, collaborators_.printer, collaborators_.communication, collaborators_.statusManager,
                collaborators_.notificationManager, collaborators_.updateManager);
}

void FlowPipeServer::OnClientDisconnected(IPipeListener* listener) {
    IComFlowSupervisor* flow = nullptr;
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        if (state_.load() == kStateClosing) {
            return;
        }
        std::lock_guard<std::mutex> guard(clientLock_);
        auto found = clients_.find(listener);
        if (found != clients_.end()) {
            flow = found->second;
            clients_.erase(found);
        }
        finished_.push_back(listener);
    }
    // Outside the locks: the clean-up worker takes the client lock once woken. Should the server close
    // meanwhile, it deletes the finished listeners itself, and waits for this thread's run first.
    cleanup_->Wake();
    // The flow ran on this thread and is over.
    delete flow;
}

} // namespace quillon
