/*
 * Runs a pipe server that files clients under the kind they announce and passes stored
 * notification records to the clients of the requested kind. Initialize needs the event made by
 * the constructor and starts serving only once a listener exists. OnClientTypeReceived gives an
 * entry its kind, which SendNotification later matches while it walks clients_ under clientLock_.
 * The destructor shuts the listeners down before it releases the event.
 */
#include "Notification/GloNotExtComManager.h"

#include "Logger/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/FactoryGloNotExtComManager.h"
#include "Notification/FactoryGloNotExtComSupervisor.h"
#include "Notification/NotificationRequest.h"
#include "PipeListener/IPipeListener.h"
#include "Utility/TextUtility.h"
#include "platform/Event.h"

#include <new>

namespace quillon {

std::unique_ptr<IGloNotExtComManager> FactoryGloNotExtComManager::Build(ILogger* logger, const std::u16string& pipeName,
                                                                        IAppParamManager* params) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryGloNotExtComManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryGloNotExtComManager::Build");
    }
    // Covers the constructor as well as the allocation, so a standard exception thrown while the
    // members are set up also gives null.
    try {
        return std::make_unique<GloNotExtComManager>(logger, pipeName, params);
    } catch (const std::exception&) {
        return nullptr;
    }
}

GloNotExtComManager::GloNotExtComManager(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params)
    : PipeServerShell(logger, pipeName), logger_(logger), params_(params) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::GloNotExtComManager::GloNotExtComManager");
    }
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    // With AppUniqueID "A1" the name ends in "GloNotECMNewClientA1"; without params it is the bare
    // prefix. The result can be null, which Initialize checks.
    newClientEvent_ =
        platform::Event::Create(utility::ToNarrowString(std::u16string(kNewClientEventPrefix) + uniqueId), true, false);
}

GloNotExtComManager::~GloNotExtComManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Destructing] {%s}", kLevelInfo,
                     u"quillon::GloNotExtComManager::~GloNotExtComManager");
    }
    // Has to come before the event is released, because OnClientTypeReceived uses newClientEvent_
    // without a null check. It also runs while this class's overrides are still in place for
    // listener callbacks.
    ShutDown([](IPipeListener* listener, std::unique_ptr<NotificationClientEntry>&) {
        listener->Terminate();
        delete listener;
    });
    if (!newClientEvent_ && logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Destructing] [invalid handle] {%s}", kLevelError,
                     u"quillon::GloNotExtComManager::~GloNotExtComManager");
    }
    newClientEvent_.reset();
}

int GloNotExtComManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotExtComManager] [Initializing] {%s}", kLevelInfo,
                     u"quillon::GloNotExtComManager::Initialize");
    }
    // Tested left to right, so no listener is created without an event or after the first
    // successful call; a second call returns 0.
    if (!newClientEvent_ || serverState_.load() != kStateCreated || CreateListener() != 1) {
        return 0;
    }
    serverState_ = kStateServing;
    StartCleanup();
    return 1;
}

bool GloNotExtComManager::MakeEntry(IPipeListener* listener, std::unique_ptr<NotificationClientEntry>* entry) {
    entry->reset(new (std::nothrow) NotificationClientEntry());
    if (!*entry) {
        return false;
    }
    (*entry)->logger = logger_;
    (*entry)->listener = listener;
    return true;
}

void GloNotExtComManager::OnClientTypeReceived(IPipeListener* listener) {
    const int32_t kind = listener->GetClientType();
    // An unknown kind is stopped before UpdateClient, so it neither changes the entry nor signals
    // the event.
    if (kind != centrepipes::kClientKindSupervision && kind != centrepipes::kClientKindPrinterMessages) {
        listener->Stop();
        return;
    }
    UpdateClient(listener, [this, kind](std::unique_ptr<NotificationClientEntry>& entry) {
        // The kind is stored before the event is set, so a notification sent in answer to the
        // event can already match this client.
        entry->kind = kind;
        newClientEvent_->Set();
    });
}

void GloNotExtComManager::OnClientDisconnected(IPipeListener* listener) {
    FinishClient(listener, nullptr);
}

int GloNotExtComManager::SendNotification(int32_t kind, const uint8_t* request, int requestSize) {
    NotificationRequest parsed;
    // The sign is tested before the cast, as -1 would otherwise become a huge size_t and pass for
    // a long buffer.
    if (requestSize < 0 || !NotificationRequest::Decode(request, static_cast<size_t>(requestSize), &parsed)) {
        return 0;
    }
    // The reference is looked up, never dereferenced, and the record's stated size must be the stored one.
    std::vector<uint8_t> record;
    if (!CopyNotificationRecord(parsed.recordReference, &record) || record.size() != parsed.recordSize) {
        return 0;
    }
    int result = 0;
    // Held through every send below, so a slow client delays whoever else needs clientLock_. The
    // decoding and the record copy above run without it.
    std::lock_guard<std::mutex> guard(clientLock_);
    if (serverState_.load() == kStateShuttingDown) {
        return 0;
    }
    for (auto& entry : clients_) {
        if (entry.second->kind != kind) {
            continue;
        }
        std::unique_ptr<IGloNotExtComSupervisor> sender =
            FactoryGloNotExtComSupervisor::Build(entry.second.get(), logger_, newClientEvent_.get(), kind);
        // One client that takes the record is enough for 1, and a failed send does not end the
        // loop: results 0, 1, 0 give 1. With no client of this kind the answer stays 0.
        if (sender && sender->SendNotification(record) == 1) {
            result = 1;
        }
    }
    return result;
}

} // namespace quillon
