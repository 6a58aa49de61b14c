/*
 * Answers a handful of read requests from a fixed table, with no transport behind it. Post parses
 * the text, looks the method code up in LocalAnswer and keeps a success body with the same method
 * code in pending_; Get writes that body out as text and leaves it in place. pending_ is the one
 * link between the two calls, and a null there is what makes both report failure. Initialize
 * merely records and logs a state that neither of them reads.
 */
#include "TrivialSingleSettingBehaviorManager.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

using behaviorlog::kLevelDebug;

namespace {

// The locally answered method codes and their answer parameter.
bool LocalAnswer(int methodType, QString* parameter) {
    switch (methodType) {
    case 5:  // M_GETVALUE
    case 6:  // M_GETDEFVALUE
    case 10: // M_GETALLOWEDVALUES
        *parameter = QString(QLatin1String(""));
        return true;
    case 8: // M_GETBINDSTATE
        *parameter = QStringLiteral("false");
        return true;
    case 9: // M_GETUISTATE: the single-setting service's answer for an enabled setting
        *parameter = QStringLiteral("2");
        return true;
    default:
        return false;
    }
}

} // namespace

TrivialSingleSettingBehaviorManager::TrivialSingleSettingBehaviorManager(ITransversalServicesProvider* host,
                                                                         const QStringList&, const QStringList&)
    : log_(host, u"TrivialSingleSettingBehaviorManager") {
    log_.Creating();
}

TrivialSingleSettingBehaviorManager::~TrivialSingleSettingBehaviorManager() {
    log_.Destructing();
}

void TrivialSingleSettingBehaviorManager::OnNotification(QString, int, QStringList) {
    log_.Action(kLevelDebug, u"OnNotification", u"OnNotification");
}

bool TrivialSingleSettingBehaviorManager::Initialize() {
    log_.Action(kLevelDebug, u"Initialize", u"Initialize");
    if (state_ != 1) {
        state_ = 1;
        log_.Outcome(true, u"Initialize", u"Initialize");
    }
    return true;
}

QString TrivialSingleSettingBehaviorManager::GetServiceType() {
    return QString();
}

bool TrivialSingleSettingBehaviorManager::Post(QString& message) {
    log_.Action(kLevelDebug, u"Post", u"Post");
    // Dropped before parsing, so that after an unreadable or unanswered request Get fails instead
    // of repeating the previous answer.
    pending_.reset();
    std::unique_ptr<BehaviorBodyMsg> request = serialization::ReadBody(message);
    QString parameter;
    // The null test must come first, as the text may hold no body. Method 8, for example, becomes
    // a success body for method 8 with the single parameter "false".
    if (request != nullptr && LocalAnswer(request->GetMethodType(), &parameter)) {
        pending_ = std::make_unique<BehaviorBodyMsg>(BehaviorBodyMsg::kAnswerSucceeded, request->GetMethodType(),
                                                     new QStringList{parameter});
    }
    const bool result = pending_ != nullptr;
    log_.Outcome(result, u"Post", u"Post");
    return result;
}

bool TrivialSingleSettingBehaviorManager::Get(QString& message) {
    log_.Action(kLevelDebug, u"Get", u"Get");
    const bool result = pending_ != nullptr;
    // Without a pending answer the caller's text is left untouched.
    if (result) {
        message = serialization::WriteBodyText(*pending_).trimmed();
    }
    log_.Outcome(result, u"Get", u"Get", kLevelDebug);
    return result;
}
