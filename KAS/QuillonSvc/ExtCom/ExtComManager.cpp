#include "ExtCom/ExtComManager.h"

#include "ExtCom/FactoryComFlowSupervisor.h"
#include "ExtCom/FactoryExtComManager.h"
#include "Logger/LogLevel.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "PipeListener/PipeNames.h"
#include "Printer/PrinterInstance.h"

#include <new>

namespace quillon {

namespace {
constexpr int kStateShuttingDown = 2;
} // namespace

std::unique_ptr<IExtComManager> FactoryExtComManager::Build(ILogger* logger, const std::u16string& pipeName) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryExtComManager] [Building] {%s}", kLevelInfo, u"quillon::FactoryExtComManager::Build");
    }
    try {
        return std::make_unique<ExtComManager>(logger, pipeName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

ExtComManager::ExtComManager(ILogger* logger, const std::u16string& pipeName)
    : logger_(logger), cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)),
      pipeName_(BoundedPipeName(pipeName)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ExtComManager] [Creating] {%s}", kLevelInfo, u"quillon::ExtComManager::ExtComManager");
    }
}

ExtComManager::~ExtComManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ExtComManager] [Destructing] {%s}", kLevelInfo, u"quillon::ExtComManager::~ExtComManager");
    }
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        state_ = kStateShuttingDown;
    }
    cleanup_->Stop();
    std::lock_guard<std::mutex> guard(clientLock_);
    for (auto& entry : clients_) {
        delete entry.second;
        entry.first->Terminate();
        delete entry.first;
    }
    clients_.clear();
    DeleteListeners(finished_);
    printer_ = nullptr;
    communication_ = nullptr;
    statusManager_ = nullptr;
    notifier_ = nullptr;
}

int ExtComManager::Initialize(PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
                              ILocNotSupervisor* notifier) {
    printerName_ = printer != nullptr ? printer->GetName() : std::u16string();
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ExtComManager] [Initializing] [Printer instance: \"%s\"] {%s}", kLevelInfo, printerName_,
                     u"quillon::ExtComManager::Initialize");
    }
    if (state_.load() != 0) {
        return 0;
    }
    printer_ = printer;
    communication_ = communication;
    statusManager_ = statusManager;
    notifier_ = notifier;
    if (cleanup_ && CreateListener() == 1) {
        state_ = 1;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ExtComManager] [Initializing] [pass] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         printerName_, u"quillon::ExtComManager::Initialize");
        }
        cleanup_->Start();
        return 1;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ExtComManager] [Initializing] [fail] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     printerName_, u"quillon::ExtComManager::Initialize");
    }
    printer_ = nullptr;
    communication_ = nullptr;
    statusManager_ = nullptr;
    notifier_ = nullptr;
    return 0;
}

bool ExtComManager::LockClients() {
    // Never block against the destructor, which holds the client lock while it terminates listeners.
    return LockUnlessShuttingDown(clientLock_, state_, kStateShuttingDown);
}

int ExtComManager::CreateListener() {
    return StartRecordedListener(logger_, this, pipeName_, clientLock_, state_, kStateShuttingDown, clients_,
                                 [](IPipeListener*, IComFlowSupervisor**) { return true; });
}

void ExtComManager::OnClientConnected(IPipeListener*) { CreateListener(); }

void ExtComManager::OnClientTypeReceived(IPipeListener* listener) {
    const int flowNumber = listener->GetClientType();
    if (flowNumber != static_cast<int>(kFlowLanguageMonitor) && flowNumber != static_cast<int>(kFlowSdk)) {
        // Only the language-monitor and SDK flows are served here; the connection is refused at once.
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ExtComManager] [refused flow] [%d] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         static_cast<int32_t>(flowNumber), printerName_, u"quillon::ExtComManager::OnClientTypeReceived");
        }
        listener->Stop();
        return;
    }
    IComFlowSupervisor* flow = FactoryComFlowSupervisor::Build(logger_, static_cast<uint32_t>(flowNumber));
    if (flow == nullptr) {
        listener->Stop();
        return;
    }
    if (!LockClients()) {
        delete flow;
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
    clients_[listener] = flow;
    flow->Start(listener, printer_, communication_, statusManager_, nullptr, nullptr);
}

void ExtComManager::OnClientDisconnected(IPipeListener* listener) {
    IComFlowSupervisor* flow = nullptr;
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        if (state_.load() == kStateShuttingDown) {
            return;
        }
        std::lock_guard<std::mutex> guard(clientLock_);
        auto found = clients_.find(listener);
        if (found != clients_.end()) {
            flow = found->second;
            clients_.erase(found);
        }
        finished_.push_back(listener);
        cleanup_->Wake();
    }
    // The flow's thread may itself be waiting for the client lock; it is deleted outside the locks.
    delete flow;
}

} // namespace quillon
