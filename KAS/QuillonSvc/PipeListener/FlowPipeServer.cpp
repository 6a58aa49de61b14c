/*
 * Serves pipe clients that each ask for one numbered flow, accepting only the flow numbers given
 * at construction. StartServing stores the collaborators and opens the first listener; a client's
 * type then selects a flow, which is built, entered in the client map and run on the listener's
 * own thread. The flow is deleted when that client disconnects or when the server shuts down. The
 * client map is shared between these threads and guarded by clientLock_.
 */
#include "PipeListener/FlowPipeServer.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quillon {

FlowPipeServer::FlowPipeServer(ILogger* logger, const std::u16string& pipeName, const char16_t* ownerClass,
                               std::vector<uint32_t> flows, ComFlowBuilder build)
    : PipeServerShell(logger, pipeName), logger_(logger), ownerClass_(ownerClass), flows_(std::move(flows)),
      build_(std::move(build)) {}

// Stops here, while the members the flows use still exist; the listener threads must be finished
// before these are destroyed.
FlowPipeServer::~FlowPipeServer() {
    StopServing();
}

int FlowPipeServer::StartServing(const FlowCollaborators& collaborators, const std::u16string& logContext) {
    if (serverState_.load() != kStateCreated) {
        return 0;
    }
    // Stored before the listener exists, because a client may connect at once and its thread reads
    // both members.
    collaborators_ = collaborators;
    logContext_ = logContext;
    if (!StartCleanup()) {
        return 0;
    }
    if (CreateListener() != 1) {
        // Undoes the earlier steps, so a failed start leaves no clean-up worker and no
        // collaborator pointers behind.
        StopCleanup();
        collaborators_ = FlowCollaborators();
        return 0;
    }
    serverState_ = kStateServing;
    return 1;
}

void FlowPipeServer::StopServing() {
    const bool stopped = ShutDown([](IPipeListener* listener, IComFlowSupervisor* flow) {
        // A flow runs on its listener's thread: stop its printer work, end the connection and wait for the
        // thread (deleting the listener joins it) before the flow goes.
        if (flow != nullptr) {
            flow->RequestStop();
        }
        listener->Terminate();
        delete listener;
        delete flow;
    });
    // The collaborators are dropped only when ShutDown reports that it did the stopping, after the
    // listeners and flows that used them are gone.
    if (stopped) {
        collaborators_ = FlowCollaborators();
    }
}

bool FlowPipeServer::Carries(int flowNumber) const {
    // The sign is tested before the cast; otherwise -1 would be compared as 4294967295.
    return flowNumber > 0 && std::find(flows_.begin(), flows_.end(), static_cast<uint32_t>(flowNumber)) != flows_.end();
}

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
    // An empty builder and a builder that returns null are handled alike: the client is stopped.
    std::unique_ptr<IComFlowSupervisor> built = build_ ? build_(logger_, static_cast<uint32_t>(flowNumber)) : nullptr;
    if (!built) {
        listener->Stop();
        return;
    }
    // On success the lock is already held, and adopt_lock below takes it over to release it. On
    // failure the unique_ptr still owns the flow and deletes it.
    if (!LockClients()) {
        listener->Stop();
        return;
    }
    // From here the map entry carries the ownership. The lock is released before Serve, which runs
    // for as long as the flow lasts and would otherwise block every other user of the map.
    IComFlowSupervisor* flow = built.release();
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
    // The flow is deleted only when FinishClient returns true. The pointer starts as null, so a
    // client that never got a flow is harmless here.
    if (FinishClient(listener, &flow)) {
        // The flow ran on this thread and is over.
        delete flow;
    }
}

} // namespace quillon
