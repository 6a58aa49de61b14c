/*
 * Answers the clients of a named pipe by handing their requests to service managers made by
 * plug-ins. Initialize fills the service table first and only then starts a listener. A connection
 * starts the next listener, the client type brings a supervisor, the supervisor's dispatch goes to
 * a manager, and the end of the client hands listener and supervisor to the clean-up thread. The
 * listener map is shared by these threads and changes under the listeners lock, while the stopping
 * state turns late callbacks away. Uninitialize takes everything down again, the managers last.
 */
#include "LocalServicesProvider.h"

#include "FactoryServicesProviderClientSupervisor.h"
#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "IServiceItemManager.h"
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"
#include "IServicesProviderClientSupervisor.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "ServiceItemDeserializer.h"
#include "ServicesPipeMessages.h"
#include "ServicesProviderPipeListener.h"
#include "../Host/TransversalServicesProvider.h"
#include "criticalsection/AutoCriticalSection.h"
#include "platform/MachineRoot.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QFile>
#include <QPluginLoader>

#include <new>
#include <sstream>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

namespace {

constexpr char kServiceItemList[] = "ServiceItemList";
const QString kLocalType = QStringLiteral("Local");

// Pairs the two lists by position. A name without a value at its position counts as absent: names
// {"A", "PipeID"} with values {"x"} give index 1 but size 1, so "PipeID" yields an empty string.
QString ValueOf(const QStringList& names, const QStringList& values, const QString& name) {
    const int index = names.indexOf(name);
    return index >= 0 && index < values.size() ? values.at(index) : QString();
}

// A file beside the program named in the host's data ("X.dll": the plug-in X).
QString ProgramFile(const QString& name) {
    return QString::fromStdString(platform::ProgramFile(name.toStdString()));
}

} // namespace

std::unique_ptr<IServicesProvider> FactoryServicesProvider::Build(ITransversalServicesProvider* host,
                                                                  const QString& providerType, QStringList* names,
                                                                  QStringList* values) {
    if (providerType != kLocalType) {
        return nullptr;
    }
    // Null lists become empty ones. The provider is still built then, but its Initialize fails
    // because the three parameters it needs are empty.
    return std::unique_ptr<IServicesProvider>(new (std::nothrow) LocalServicesProvider(
        host, names != nullptr ? *names : QStringList(), values != nullptr ? *values : QStringList()));
}

LocalServicesProvider::LocalServicesProvider(ITransversalServicesProvider* host, const QStringList& names,
                                             const QStringList& values)
    : host_(host), pipeRoot_(ValueOf(names, values, QStringLiteral("PipeRoot"))),
      pipeId_(ValueOf(names, values, QStringLiteral("PipeID"))),
      serviceFileName_(ValueOf(names, values, QStringLiteral("ServiceFileName"))) {
    Log(kLevelInfo, u"[%s] [LocalServicesProvider] [Creating] {%s}", u"LocalServicesProvider::LocalServicesProvider");
    // Started in the body, when the lock, the condition and the queue the thread uses have all
    // been constructed.
    cleanUpThread_ = std::thread([this] { CleanUp(); });
}

// The order matters: Uninitialize waits for the clean-up thread to empty its queue, so that thread
// must still be running. Only then is it told to stop and joined. The flag is set under the lock
// so that the thread cannot miss it between testing its condition and going to sleep.
LocalServicesProvider::~LocalServicesProvider() {
    Log(kLevelInfo, u"[%s] [LocalServicesProvider] [Destructing] {%s}",
        u"LocalServicesProvider::~LocalServicesProvider");
    Uninitialize();
    {
        std::lock_guard<std::mutex> guard(cleanUpLock_);
        cleanUpStop_ = true;
    }
    cleanUpWake_.notify_all();
    cleanUpThread_.join();
}

// The logger takes the format first, then the values for its two placeholders: the level fills
// "[%s]" and the method fills "{%s}". Without a host or a logger the line is dropped.
void LocalServicesProvider::Log(const char16_t* level, const char16_t* format, const char16_t* method) const {
    quillonUI1::ILogger* logger = host_ != nullptr ? host_->GetLogger() : nullptr;
    if (logger != nullptr) {
        logger->Log(format, level, method);
    }
}

// Calling it again while running changes nothing. A failure after loading has begun goes through
// Uninitialize, which deletes the managers already loaded and returns to the idle state, so a
// later call starts from empty tables.
bool LocalServicesProvider::Initialize() {
    const char16_t* method = u"LocalServicesProvider::Initialize";
    Log(kLevelInfo, u"[%s] [LocalServicesProvider] [Initialize] {%s}", method);
    if (state_.load() == kStateRunning) {
        return true;
    }
    if (!pipeRoot_.isEmpty() && !pipeId_.isEmpty() && !serviceFileName_.isEmpty()) {
        if (!LoadServices()) {
            Uninitialize();
        } else {
            // PipeRoot "Root" and PipeID "7" give "\\.\pipe\Root7". The name must be set before
            // the first listener is built, because each listener receives it then.
            pipeName_ = u"\\\\.\\pipe\\" + (pipeRoot_ + pipeId_).toStdU16String();
            // The listeners are started in the running state, so that their callbacks may start the next one.
            state_ = kStateRunning;
            if (StartNewListener()) {
                Log(kLevelInfo, u"[%s] [LocalServicesProvider] [Initialize] [pass] {%s}", method);
                return true;
            }
            Uninitialize();
        }
    }
    Log(kLevelError, u"[%s] [LocalServicesProvider] [Initialize] [fail] {%s}", method);
    return false;
}

// Fills the service table and returns the outcome of the last manager that was initialised.
// Skipped items leave the result alone: skipped, good, skipped gives true, while a list with no
// usable plug-in gives false. The first manager that fails to initialise ends the loop with false,
// and the caller then clears what was loaded before it.
bool LocalServicesProvider::LoadServices() {
    bool result = false;
    QByteArray text;
    QFile file(ProgramFile(serviceFileName_));
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
    }
    std::istringstream in(std::string(text.constData(), static_cast<size_t>(text.size())));
    // The list is the document's root element: read from the document itself.
    serialization::XmlReadContext context(serialization::XmlLayout::kBare);
    if (!context.Load(in)) {
        return false;
    }
    auto items = serialization::ServiceItemListDeserializer().DeserializeFromStream(kServiceItemList, in, &context);
    if (items == nullptr) {
        return false;
    }
    for (const auto& item : *items) {
        // The loader goes out of scope at the end of each turn, but that does not unload the
        // library, so the code of the managers it made stays available.
        QPluginLoader loader(ProgramFile(item->GetFile()));
        QObject* root = loader.instance();
        auto* factory = qobject_cast<IServiceManagerFactory*>(root);
        if (factory == nullptr) {
            continue; // not a service plug-in: skipped
        }
        IServiceManager* manager =
            factory->create(host_, item->GetType(), item->GetName(), item->GetParamNames(), item->GetParamValues());
        delete root; // the plug-in makes a new root object on the next request for it
        if (manager == nullptr) {
            continue;
        }
        result = manager->Initialize();
        if (!result) {
            delete manager;
            break;
        }
        // Connected only after Initialize succeeded. The default connection type queues a signal
        // emitted in another thread to the thread this provider belongs to, so the pushes run
        // there. The signatures are compared as text at run time and must match exactly.
        QObject::connect(manager, SIGNAL(SignalNotification(QString, int, QStringList)), this,
                         SLOT(OnNotification(QString, int, QStringList)));
        // QMap copies its values and a mutex cannot be copied, so the map holds a pointer. Service
        // does not delete its manager: whoever removes an entry has to.
        auto service = std::make_shared<Service>();
        service->manager = manager;
        auto previous = services_.find(item->GetType());
        if (previous != services_.end()) {
            // Displaced by a later item of the same type: it would never be asked again.
            QObject::disconnect(previous.value()->manager, nullptr, this, nullptr);
            delete previous.value()->manager;
        }
        services_.insert(item->GetType(), service);
    }
    return result;
}

// The state check, the entry in the map and the start happen under one lock. A teardown therefore
// either finds the new listener in the map or has already set the stopping state that is refused
// here.
bool LocalServicesProvider::StartNewListener(bool unlessOneWaits) {
    criticalsection::AutoCriticalSection lock(&listenersLock_);
    if (state_.load() == kStateStopping) {
        return false;
    }
    // One instance waits for the next client: a connection and the end of a served client may both ask for
    // one at the same moment, and the second finds it there.
    if (unlessOneWaits && !waiting_.empty()) {
        return true;
    }
    std::unique_ptr<IServicesProviderListener> built = FactoryServicesProviderListener::Build(host_, this, pipeName_);
    if (built == nullptr) {
        return false;
    }
    // From here the map owns it: the clean-up or the teardown deletes it.
    IServicesProviderListener* listener = built.release();
    // Entered before the start, since the listener's callbacks look for it here. The supervisor
    // stays null until the client type is known.
    listeners_[listener] = nullptr;
    waiting_.insert(listener);
    const bool started = listener->StartListener();
    if (!started) {
        waiting_.erase(listener); // stays in the map until the teardown
    }
    return started;
}

bool LocalServicesProvider::OnConnecting(IServicesProviderListener* listener) {
    Log(kLevelDebug, u"[%s] [LocalServicesProvider] [OnConnecting] {%s}", u"LocalServicesProvider::OnConnecting");
    {
        criticalsection::AutoCriticalSection lock(&listenersLock_);
        // No longer waiting, so the call below does start a new listener unless another thread has
        // started one in between.
        waiting_.erase(listener);
    }
    return StartNewListener(true);
}

void LocalServicesProvider::OnGettingClientType(IServicesProviderListener* listener) {
    Log(kLevelDebug, u"[%s] [LocalServicesProvider] [OnGettingClientType] {%s}",
        u"LocalServicesProvider::OnGettingClientType");
    std::unique_ptr<IServicesProviderClientSupervisor> built =
        FactoryServicesProviderClientSupervisor::Build(host_, listener->GetClientType(), this);
    if (built == nullptr) {
        listener->StopListener(); // a client of no known type is not served
        return;
    }
    // Kept because release() empties built once the map owns the supervisor; built still holding
    // it afterwards means that it was not stored.
    IServicesProviderClientSupervisor* supervisor = built.get();
    {
        criticalsection::AutoCriticalSection lock(&listenersLock_);
        auto entry = listeners_.find(listener);
        // The teardown takes the map's content under this same lock, so a supervisor is stored
        // only while the teardown can still find and delete it.
        if (state_.load() != kStateStopping && entry != listeners_.end()) {
            entry->second = built.release(); // the listener's entry owns it from here
        }
    }
    if (built != nullptr) {
        return; // not stored: deleted here
    }
    supervisor->Supervise(listener);
}

void LocalServicesProvider::OnDisconnecting(IServicesProviderListener* listener) {
    Log(kLevelDebug, u"[%s] [LocalServicesProvider] [OnDisconnecting] {%s}", u"LocalServicesProvider::OnDisconnecting");
    // Tries and does not wait: the teardown holds the gate while it waits for the listener's
    // thread to end, and that thread is the one running this callback. Waiting here would block
    // both for good.
    std::shared_lock<std::shared_mutex> gate(teardownGate_, std::try_to_lock);
    if (!gate.owns_lock()) {
        return; // the teardown deletes this listener itself
    }
    IServicesProviderClientSupervisor* supervisor = nullptr;
    bool known = false;
    bool served = false;
    {
        criticalsection::AutoCriticalSection listenersLock(&listenersLock_);
        criticalsection::AutoCriticalSection subscriptionsLock(&subscriptionsLock_);
        auto entry = listeners_.find(listener);
        if (entry != listeners_.end()) {
            known = true;
            supervisor = entry->second;
            // erase returns how many it removed: 0 means that a client had already taken this
            // listener, 1 that it ended while still waiting.
            served = waiting_.erase(listener) == 0;
            listeners_.erase(entry);
        }
        // Removed before the listener is queued for deletion, because OnNotification pushes to the
        // pointers in this map.
        subscriptions_.erase(listener);
    }
    if (known) {
        {
            std::lock_guard<std::mutex> guard(cleanUpLock_);
            // Not deleted here: deleting a listener waits for its thread, which is running this
            // callback.
            finished_.emplace_back(listener, supervisor);
        }
        cleanUpWake_.notify_all();
    }
    // A listener that could not start left no instance waiting: the end of a served client starts one (the
    // check and the start are one step, so two ends never start two).
    if (known && served && state_.load() == kStateRunning) {
        StartNewListener(true);
    }
}

// Splits the request into header and body, runs the body through the manager for the header's
// service type and answers with the same header followed by the manager's text. It returns false
// for an unreadable header, an unknown type or a refusing manager, and answer is then left as it
// was. request is already replaced by its body when the type turns out to be unknown.
bool LocalServicesProvider::OnServiceRequestDispatching(IServicesProviderListener* listener, QString& request,
                                                        QString& answer) {
    Log(kLevelDebug, u"[%s] [LocalServicesProvider] [OnServiceRequestDispatching] {%s}",
        u"LocalServicesProvider::OnServiceRequestDispatching");
    QString body;
    std::unique_ptr<BehaviorHeaderMsg> header = serialization::SplitMessageText(request, body);
    if (header == nullptr) {
        return false;
    }
    request = body;
    // Read without a lock: the table is filled before the first listener starts and cleared only
    // after the supervisors have been deleted. Code that changes it in between would need one.
    auto found = services_.find(header->GetServiceType());
    if (found == services_.end()) {
        return false;
    }
    Service& service = *found.value();
    QString managerAnswer;
    bool result = false;
    {
        // A helper looked up by the request lives until the request has ended.
        TransversalServicesProvider* context = TransversalServicesProvider::Of(host_);
        std::shared_lock<std::shared_mutex> helpers;
        if (context != nullptr) {
            helpers = context->HoldHelpers();
        }
        // The lock belongs to one service, so requests for different service types can run at the
        // same time.
        std::lock_guard<std::mutex> one(service.requestLock);
        result = service.manager->ExecuteRequest(body, header->GetParamKeys(), header->GetParamValues(), managerAnswer);
    }
    if (!result) {
        return false;
    }
    answer = (serialization::WriteHeaderText(*header) + managerAnswer).trimmed();
    // A successful request that names a notification type also subscribes its listener: service
    // type "Info01" with value "1" stores "Info01_1", the form OnNotification compares with. A
    // listener has one key, so a later subscription replaces the earlier one.
    const int index = header->GetParamKeys().indexOf(QString::fromLatin1(BehaviorHeaderMsg::kNotificationType));
    if (index >= 0) {
        criticalsection::AutoCriticalSection lock(&subscriptionsLock_);
        if (state_.load() != kStateStopping) {
            subscriptions_[listener] = header->GetServiceType() + QLatin1Char('_') + header->GetParamValues().at(index);
        }
    }
    return true;
}

void LocalServicesProvider::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log(kLevelDebug, u"[%s] [LocalServicesProvider] [OnNotification] {%s}", u"LocalServicesProvider::OnNotification");
    const QString key = serviceType + QLatin1Char('_') + QString::number(notificationType);
    // {"a", "b"} becomes "a;b" and is sent as "YTti". An empty list gives an empty message, which
    // is not sent.
    const QByteArray message = valuesList.join(QLatin1Char(';')).toUtf8().toBase64();
    criticalsection::AutoCriticalSection lock(&subscriptionsLock_);
    if (state_.load() == kStateStopping || message.isEmpty()) {
        return;
    }
    for (const auto& subscription : subscriptions_) {
        if (subscription.second == key) {
            servicespipe::Push(subscription.first, message);
        }
    }
}

void LocalServicesProvider::Uninitialize() {
    // Held to the end, so a client that is just ending finishes its hand-over first, and later
    // ones leave their listener to this method.
    std::unique_lock<std::shared_mutex> gate(teardownGate_);
    std::map<IServicesProviderListener*, IServicesProviderClientSupervisor*> listeners;
    {
        criticalsection::AutoCriticalSection listenersLock(&listenersLock_);
        criticalsection::AutoCriticalSection subscriptionsLock(&subscriptionsLock_);
        state_ = kStateStopping;
        listeners.swap(listeners_);
        waiting_.clear();
        subscriptions_.clear();
    }
    // Outside the locks: a supervisor still dispatching may take them before it ends. Every instance is
    // stopped first, so that no supervisor waits out a transfer.
    for (const auto& entry : listeners) {
        entry.first->StopListener();
    }
    // Supervisors go before the listeners they were given in Supervise. An entry whose client type
    // never arrived holds null, which delete ignores.
    for (const auto& entry : listeners) {
        delete entry.second;
    }
    for (const auto& entry : listeners) {
        entry.first->TerminateListener();
        delete entry.first;
    }
    // The managers may be deleted only after this: a supervisor still in the clean-up queue can be
    // in the middle of a manager's request.
    DrainCleanUp();
    for (const auto& service : services_) {
        delete service->manager;
    }
    services_.clear();
    state_ = kStateIdle;
}

void LocalServicesProvider::CleanUp() {
    std::unique_lock<std::mutex> guard(cleanUpLock_);
    for (;;) {
        cleanUpWake_.wait(guard, [this] { return cleanUpStop_ || !finished_.empty(); });
        // Woken with nothing queued means stop, so whatever was queued before the stop is still
        // deleted.
        if (finished_.empty()) {
            return;
        }
        auto next = finished_.front();
        finished_.pop_front();
        // The pair is now in neither the map nor the queue; this flag lets DrainCleanUp and
        // CountListeners still see it.
        cleaningUp_ = true;
        // Unlocked while deleting, because a delete may wait for a thread and other clients must
        // be able to queue their end meanwhile.
        guard.unlock();
        delete next.second; // its thread ends with the exchange
        delete next.first;  // waits for the listener's thread, which is leaving its disconnection callback
        guard.lock();
        cleaningUp_ = false;
        cleanUpWake_.notify_all();
    }
}

// Must not be called from the clean-up thread, which would then wait for its own flag to clear.
void LocalServicesProvider::DrainCleanUp() {
    std::unique_lock<std::mutex> guard(cleanUpLock_);
    cleanUpWake_.wait(guard, [this] { return finished_.empty() && !cleaningUp_; });
}

// Adds up the map, the queue and the pair being deleted. The locks are taken one after the other,
// so the number is exact only while no listener is moving between them.
size_t LocalServicesProvider::CountListeners() {
    size_t count = 0;
    {
        criticalsection::AutoCriticalSection lock(&listenersLock_);
        count = listeners_.size();
    }
    std::lock_guard<std::mutex> guard(cleanUpLock_);
    return count + finished_.size() + (cleaningUp_ ? 1 : 0);
}
