/*
 * Wraps one loaded behaviour and keeps its state in two numbers, initialized_ and unsubscribed_.
 * Initialize has to succeed first; until then Connect and Disconnect fail without posting
 * anything. Afterwards they post a request to the behaviour and change unsubscribed_ only when the
 * post succeeds, so a failed call can be repeated. Notifications travel the other way, as a signal
 * of the behaviour that OnNotification passes on. The context must outlive the object, because
 * even the destructor logs through it.
 */
#include "NotificationBehaviorManager.h"

#include "BehaviorLoader.h"
#include "IBehaviorItemManager.h"
#include "IBehaviorManager.h"
#include "../Include/ILogger.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "ParamList.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <new>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;

namespace {
constexpr int kSubscribe = 16;
constexpr int kUnsubscribe = 17;
} // namespace

std::unique_ptr<INotificationBehaviorManager>
FactoryNotificationBehaviorManager::Build(ITransversalServicesProvider* context, IBehaviorItemManager* item) {
    // A failed allocation gives an empty pointer instead of an exception, so the result needs a
    // test. Building loads nothing yet; that is left to Initialize.
    return std::unique_ptr<INotificationBehaviorManager>(new (std::nothrow) NotificationBehaviorManager(context, item));
}

NotificationBehaviorManager::NotificationBehaviorManager(ITransversalServicesProvider* context,
                                                         IBehaviorItemManager* item)
    : context_(context), item_(item) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Creating] {%s}", kLevelDebug,
                    u"NotificationBehaviorManager::NotificationBehaviorManager");
    }
    // The type stays 0 when the item is null, the parameter is absent or its text is no number.
    // Initialize refuses a type of 0, so "3" can be loaded while "abc" cannot.
    if (item_ != nullptr && item_->GetParamNames().contains(QStringLiteral("NotificationType"))) {
        notificationType_ =
            paramlist::Value(item_->GetParamNames(), item_->GetParamValues(), QStringLiteral("NotificationType"))
                .toInt();
    }
}

NotificationBehaviorManager::~NotificationBehaviorManager() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Destructing] {%s}", kLevelDebug,
                    u"NotificationBehaviorManager::~NotificationBehaviorManager");
    }
    // Must run before the delete, since unsubscribing posts through behavior_. If Initialize never
    // succeeded, Disconnect returns before it touches that pointer.
    Disconnect();
    delete behavior_;
}

bool NotificationBehaviorManager::Initialize() {
    const char16_t* method = u"NotificationBehaviorManager::Initialize";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Initialize] {%s}", kLevelDebug, method);
    }
    // A repeated call keeps the loaded behaviour and its subscription; loading again would drop
    // both.
    if (initialized_ == 1) {
        return true;
    }
    bool result = false;
    if (notificationType_ != 0 && item_ != nullptr) {
        // A behaviour of an earlier, failed attempt goes before a new one is made.
        delete behavior_;
        behavior_ = nullptr;
        result = behaviorloader::Load(context_, item_, behavior_);
        if (result) {
            // Made once for each loaded behaviour, since a second call returns early; a duplicate
            // connection would deliver every notification twice. With Qt's default connection
            // type, a signal emitted on another thread is queued to the thread this object lives
            // in.
            connect(behavior_, &IBehaviorManager::SignalNotification, this,
                    &NotificationBehaviorManager::OnNotification);
        }
    }
    if (result) {
        initialized_ = 1;
        if (logger != nullptr) {
            logger->Log(u"[%s] [NotificationBehaviorManager] [Initialize] [pass] {%s}", kLevelDebug, method);
        }
    } else if (logger != nullptr) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Initialize] [fail] {%s}", kLevelError, method);
    }
    return result;
}

// Call only when initialized_ is 1, as Connect and Disconnect do, because behavior_ is used
// without a test. The request carries just the method code and no parameters.
bool NotificationBehaviorManager::PostBody(int methodCode) {
    QString text = serialization::WriteBodyText(BehaviorBodyMsg(BehaviorBodyMsg::kRequest, methodCode, nullptr));
    // An empty text counts as a failure and is not posted.
    if (text.isEmpty()) {
        return false;
    }
    text = text.trimmed();
    return behavior_->Post(text);
}

bool NotificationBehaviorManager::Connect() {
    const char16_t* method = u"NotificationBehaviorManager::Connect";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Connect] {%s}", kLevelDebug, method);
    }
    bool result = false;
    if (initialized_ == 1) {
        // Posts only on a change of state: unsubscribed_ starts at 1, so the first Connect posts
        // 16 and sets 0, and a second one succeeds without posting.
        result = unsubscribed_ == 0 || PostBody(kSubscribe);
        if (result) {
            unsubscribed_ = 0;
        }
    }
    if (logger != nullptr) {
        if (result) {
            logger->Log(u"[%s] [NotificationBehaviorManager] [Connect] [pass] {%s}", kLevelDebug, method);
        } else {
            logger->Log(u"[%s] [NotificationBehaviorManager] [Connect] [fail] {%s}", kLevelError, method);
        }
    }
    return result;
}

bool NotificationBehaviorManager::Disconnect() {
    const char16_t* method = u"NotificationBehaviorManager::Disconnect";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [Disconnect] {%s}", kLevelDebug, method);
    }
    bool result = false;
    if (initialized_ == 1) {
        // The mirror of Connect: before any subscription it succeeds without posting. A failed
        // post leaves unsubscribed_ at 0, so a later call, at the latest the one in the
        // destructor, tries again.
        result = unsubscribed_ == 1 || PostBody(kUnsubscribe);
        if (result) {
            unsubscribed_ = 1;
        }
    }
    if (logger != nullptr) {
        if (result) {
            logger->Log(u"[%s] [NotificationBehaviorManager] [Disconnect] [pass] {%s}", kLevelDebug, method);
        } else {
            logger->Log(u"[%s] [NotificationBehaviorManager] [Disconnect] [fail] {%s}", kLevelError, method);
        }
    }
    return result;
}

void NotificationBehaviorManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [NotificationBehaviorManager] [OnNotification] {%s}", kLevelDebug,
                    u"NotificationBehaviorManager::OnNotification");
    }
    // Passed on unchanged and not compared with notificationType_, so a receiver interested in one
    // type has to test the argument.
    emit SignalNotification(serviceType, notificationType, valuesList);
}
