/*
 * Carries out the header-and-body exchange over an owned transport. Post and Get check the state
 * and log, while ForwardRequest and TakeAnswer compose the request and check the answer; SendBody
 * and ReadAnswerValue use the same two steps for messages a derived class makes itself. Post and
 * Get fail until Initialize has succeeded, but the protected steps test only for a transport, so a
 * derived class calling them has to check IsInitialized itself.
 */
#include "GenericBehaviorManager.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"
#include "BehaviorParameters.h"

using behaviorlog::kLevelDebug;

GenericBehaviorManager::GenericBehaviorManager(ITransversalServicesProvider* host, const Traits& traits,
                                               const QStringList& keys, const QStringList& values,
                                               IBehaviorManager* transport)
    : log_(host, traits.className), transport_(transport), traits_(traits) {
    log_.Creating();
    if (traits_.headerKey != nullptr) {
        headerValue_ = behaviorparameters::ValueOf(keys, values, QLatin1String(traits_.headerKey));
    }
}

GenericBehaviorManager::~GenericBehaviorManager() {
    log_.Destructing();
    // Released while the other members are still alive, so a notification signalled during the
    // transport's destruction still finds log_ and traits_ intact.
    transport_.reset();
}

void GenericBehaviorManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    log_.Action(kLevelDebug, u"OnNotification", u"OnNotification");
    if (traits_.notifications) {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }
}

// A failed attempt leaves state_ at 0, so it can be repeated. After a success, further calls
// return true without running ready and without an outcome line.
bool GenericBehaviorManager::InitializeWith(const std::function<bool()>& ready) {
    log_.Action(kLevelDebug, u"Initialize", u"Initialize");
    if (IsInitialized()) {
        return true;
    }
    const bool pass = ready();
    if (pass) {
        state_ = 1;
    }
    log_.Outcome(pass, u"Initialize", u"Initialize");
    return pass;
}

bool GenericBehaviorManager::Initialize() {
    return InitializeWith([this] {
        // The order matters: a missing header value fails before the transport is started, and the
        // null test guards the call through the pointer.
        if ((traits_.headerKey != nullptr && headerValue_.isEmpty()) || !transport_ || !transport_->Initialize()) {
            return false;
        }
        if (traits_.notifications) {
            // The signatures are matched as text at run time, so they must stay in step with the
            // declarations. InitializeWith does not come here again after a success, which keeps a
            // notification from being delivered twice.
            connect(transport_.get(), SIGNAL(SignalNotification(QString, int, QStringList)), this,
                    SLOT(OnNotification(QString, int, QStringList)), Qt::AutoConnection);
        }
        return true;
    });
}

QString GenericBehaviorManager::GetServiceType() {
    return QLatin1String(traits_.serviceType);
}

bool GenericBehaviorManager::Post(QString& message) {
    log_.Action(kLevelDebug, u"Post", u"Post");
    const bool result = IsInitialized() && ForwardRequest(message, headerValue_);
    log_.Outcome(result, u"Post", u"Post");
    return result;
}

bool GenericBehaviorManager::Get(QString& message) {
    log_.Action(kLevelDebug, u"Get", u"Get");
    const bool result = IsInitialized() && TakeAnswer(message, headerValue_);
    log_.Outcome(result, u"Get", u"Get");
    return result;
}

namespace {

BehaviorHeaderMsg MakeHeader(const char* serviceType, const char* headerKey, const QString& headerValue) {
    BehaviorHeaderMsg header;
    header.SetServiceType(QLatin1String(serviceType));
    if (headerKey != nullptr) {
        header.AddParameter(QLatin1String(headerKey), headerValue);
    }
    return header;
}

} // namespace

bool GenericBehaviorManager::ForwardRequest(QString& message, const QString& headerValue) {
    if (!transport_) {
        return false;
    }
    const QString headerText =
        serialization::WriteHeaderText(MakeHeader(traits_.serviceType, traits_.headerKey, headerValue));
    if (!headerText.isEmpty()) {
        // The caller's string keeps the header even when the transport then refuses, so a retry
        // must start from the bare body or it would carry two headers.
        message = headerText + message;
    }
    // The transport gets a trimmed copy, so changes it makes to its argument do not reach the
    // caller's text.
    QString request = message.trimmed();
    return transport_->Post(request);
}

bool GenericBehaviorManager::TakeAnswer(QString& message, const QString& headerValue) {
    if (!transport_ || !transport_->Get(message)) {
        return false;
    }
    std::unique_ptr<BehaviorHeaderMsg> header = serialization::ReadHeader(message);
    if (header == nullptr || header->GetServiceType() != QLatin1String(traits_.serviceType)) {
        return false;
    }
    if (traits_.headerKey != nullptr) {
        // value(index) gives an empty string when the value list is shorter than the key list, so
        // that case ends in the comparison and not in an access out of range.
        const int index = header->GetParamKeys().indexOf(QLatin1String(traits_.headerKey));
        if (index < 0 || header->GetParamValues().value(index) != headerValue) {
            return false;
        }
    }
    // The header is written anew from its parsed form and that text is searched for, so it is
    // removed only where the answer spells it exactly as WriteHeaderText does.
    const QString headerText = serialization::WriteHeaderText(*header).trimmed();
    if (!headerText.isEmpty()) {
        message.remove(headerText, Qt::CaseSensitive);
    }
    return true;
}

// The composed message stays in a local string, so unlike with Post the caller does not see it.
bool GenericBehaviorManager::SendBody(const BehaviorBodyMsg& body, const QString& headerValue) {
    QString text = serialization::WriteBodyText(body).trimmed();
    if (text.isEmpty()) {
        return false;
    }
    return ForwardRequest(text, headerValue);
}

bool GenericBehaviorManager::ReadAnswerValue(int methodType, const QString& headerValue, QString* value) {
    QString text;
    if (!TakeAnswer(text, headerValue)) {
        return false;
    }
    std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(text);
    // The null test must come first and the empty-list test before first() below. An answer for
    // method 5 is refused when method 4 was asked for, and *value is then left untouched.
    if (body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded ||
        body->GetMethodType() != methodType || body->GetParametersList()->isEmpty()) {
        return false;
    }
    *value = body->GetParametersList()->first();
    return true;
}
