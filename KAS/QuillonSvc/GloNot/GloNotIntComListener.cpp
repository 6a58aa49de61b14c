/*
 * Serves the internal listener pipe: a client that announces its kind is checked, given a flow of
 * its own and connected through it to the notification manager. Initialize must come first, as it
 * supplies that manager. The client table joins a listener to its flow, so that disconnection and
 * shutdown can find what they have to delete.
 */
#include "GloNot/GloNotIntComListener.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"

#include <memory>
#include <utility>

#include <unistd.h>

namespace quillon {

GloNotIntComListener::GloNotIntComListener(ILogger* logger, const std::u16string& pipeName, ComFlowBuilder build)
    : PipeServerShell(logger, pipeName), logger_(logger), build_(std::move(build)) {}

GloNotIntComListener::~GloNotIntComListener() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotIntComListener] [Destructing] {%s}", kLevelInfo,
                     u"quillon::GloNotIntComListener::~GloNotIntComListener");
    }
    // The flow goes before the listener because it was started with a pointer to it; deleting a
    // null flow, of a client never served, does nothing.
    ShutDown([](IPipeListener* listener, IComFlowSupervisor* flow) {
        delete flow;
        listener->Terminate();
        delete listener;
    });
}

int GloNotIntComListener::Initialize(IGloNotExtComManager* manager) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotIntComListener] [Initializing] {%s}", kLevelInfo,
                     u"quillon::GloNotIntComListener::Initialize");
    }
    if (serverState_.load() != kStateCreated) {
        return 0;
    }
    // Set before the first instance exists, since a client may arrive at once and its flow
    // receives this pointer.
    manager_ = manager;
    if (CreateListener() == 1) {
        serverState_ = kStateServing;
        StartCleanup();
        return 1;
    }
    manager_ = nullptr;
    return 0;
}

void GloNotIntComListener::OnClientTypeReceived(IPipeListener* listener) {
    // Requests carry references into this process's record table: only this process may send them.
    if (listener->GetClientProcessId() != static_cast<uint32_t>(::getpid()) ||
        listener->GetClientType() != static_cast<int>(kFlowLns)) {
        listener->Stop();
        return;
    }
    // Built outside the lock; until the release below, the unique_ptr deletes the flow on the
    // early returns.
    std::unique_ptr<IComFlowSupervisor> built = build_ ? build_(logger_, kFlowLns) : nullptr;
    if (!built) {
        listener->Stop();
        return;
    }
    if (!LockClients()) {
        return;
    }
    // Adopts the lock LockClients took, so leaving the method frees it.
    std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
    auto entry = clients_.find(listener);
    if (entry == clients_.end()) {
        listener->Stop();
        return;
    }
    // From here the entry owns the flow: the disconnection or the shutdown deletes it.
    IComFlowSupervisor* flow = built.release();
    entry->second = flow;
    flow->Start(listener, nullptr, nullptr, nullptr, manager_, nullptr);
}

void GloNotIntComListener::OnClientDisconnected(IPipeListener* listener) {
    IComFlowSupervisor* flow = nullptr;
    if (FinishClient(listener, &flow)) {
        // The flow's thread has ended or ends now that its connection is over (bounded wait).
        delete flow;
    }
}

} // namespace quillon
