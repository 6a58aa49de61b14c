#include "Notification/GloNotExtComManager.h"

#include "Logger/LogLevel.h"
#include "Notification/FactoryGloNotExtComManager.h"
#include "Notification/FactoryGloNotExtComSupervisor.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "PipeListener/PipeNames.h"
#include "Utility/TextUtility.h"
#include "platform/Event.h"

namespace quillon {

namespace {
constexpr int kStateShuttingDown = 2;
} // namespace

std::unique_ptr<IGloNotExtComManager> FactoryGloNotExtComManager::Build(ILogger* logger, const std::u16string& pipeName,
                                                                        IAppParamManager* params) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryGloNotExtComManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryGloNotExtComManager::Build");
    }
    try {
        return std::make_unique<GloNotExtComManager>(logger, pipeName, params);
    } catch (const std::exception&) {
        return nullptr;
    }
}

GloNotExtComManager::GloNotExtComManager(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params)
    : logger_(logger), pipeName_(BoundedPipeName(pipeName)), params_(params),
      cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::GloNotExtComManager::GloNotExtComManager");
    }
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    newClientEvent_ = platform::Event::Create(utility::ToNarrowString(std::u16string(kNewClientEventPrefix) + uniqueId), true, false);
}

GloNotExtComManager::~GloNotExtComManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Destructing] {%s}", kLevelInfo,
                     u"quillon::GloNotExtComManager::~GloNotExtComManager");
    }
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        state_ = kStateShuttingDown;
    }
    cleanup_->Stop();
    {
        std::lock_guard<std::mutex> guard(clientLock_);
        for (auto& entry : clients_) {
            entry.first->Terminate();
            delete entry.first;
        }
        clients_.clear();
        DeleteListeners(finished_);
    }
    if (!newClientEvent_ && logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Destructing] [invalid handle] {%s}", kLevelError,
                     u"quillon::GloNotExtComManager::~GloNotExtComManager");
    }
    newClientEvent_.reset();
}

int GloNotExtComManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Initializing] {%s}", kLevelInfo, u"quillon::GloNotExtComManager::Initialize");
    }
    if (!cleanup_ || !newClientEvent_ || state_.load() != 0 || CreateListener() != 1) {
        return 0;
    }
    state_ = 1;
    cleanup_->Start();
    return 1;
}

bool GloNotExtComManager::LockClients() {
    // Never block against the destructor, which holds the client lock while it terminates listeners.
    return LockUnlessShuttingDown(clientLock_, state_, kStateShuttingDown);
}

int GloNotExtComManager::CreateListener() {
    return StartRecordedListener(
        logger_, this, pipeName_, clientLock_, state_, kStateShuttingDown, clients_,
        [this](IPipeListener* listener, std::unique_ptr<NotificationClientEntry>* entry) {
            entry->reset(new (std::nothrow) NotificationClientEntry());
            if (!*entry) {
                return false;
            }
            (*entry)->logger = logger_;
            (*entry)->listener = listener;
            return true;
        });
}

void GloNotExtComManager::OnClientConnected(IPipeListener*) { CreateListener(); }

void GloNotExtComManager::OnClientTypeReceived(IPipeListener* listener) {
    const int32_t kind = listener->GetClientType();
    if (kind != kClientKindSupervision && kind != kClientKindPrinterMessages) {
        listener->Stop();
        return;
    }
    if (!LockClients()) {
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
    auto found = clients_.find(listener);
    if (found != clients_.end()) {
        found->second->kind = kind;
        newClientEvent_->Set();
    }
}

void GloNotExtComManager::OnClientDisconnected(IPipeListener* listener) {
    std::lock_guard<std::mutex> stateGuard(stateLock_);
    if (state_.load() == kStateShuttingDown) {
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_);
    clients_.erase(listener);
    finished_.push_back(listener);
    cleanup_->Wake();
}

int GloNotExtComManager::SendNotification(int32_t kind, const uint8_t* request, int requestSize) {
    NotificationRequest parsed;
    if (requestSize < 0 || !NotificationRequest::Decode(request, static_cast<size_t>(requestSize), &parsed)) {
        return 0;
    }
    // The reference is looked up, never dereferenced, and the record's stated size must be the stored one.
    std::vector<uint8_t> record;
    if (!CopyNotificationRecord(parsed.recordReference, &record) || record.size() != parsed.recordSize) {
        return 0;
    }
    int result = 0;
    std::lock_guard<std::mutex> guard(clientLock_);
    if (state_.load() == kStateShuttingDown) {
        return 0;
    }
    for (auto& entry : clients_) {
        if (entry.second->kind != kind) {
            continue;
        }
        std::unique_ptr<IGloNotExtComSupervisor> sender =
            FactoryGloNotExtComSupervisor::Build(entry.second.get(), logger_, newClientEvent_.get(), kind);
        if (sender && sender->SendNotification(record) == 1) {
            result = 1;
        }
    }
    return result;
}

} // namespace quillon
