/*
 * Runs a request through this manager's handler and, on success, through the next manager, whose
 * result then becomes the overall one. The next manager gets the original body text, not this
 * manager's answer.
 */
#include "ServiceManagerBase.h"

#include "serialization/BehaviorMessageText.h"

#include <memory>

namespace coreservices {

namespace {

constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";

} // namespace

bool ServiceManagerBase::ExecuteRequest(const QString& bodyText, const QStringList& headerKeys,
                                        const QStringList& headerValues, QString& answerText) {
    Log().Step(kLevelDebug, kExecuteRequest);
    std::unique_ptr<BehaviorBodyMsg> body = IsInitialized() ? serialization::ReadBody(bodyText) : nullptr;
    bool result = false;
    if (body != nullptr) {
        result = HandleRequest(*body, headerKeys, headerValues);
        if (!result) {
            // A failed request still gets an answer body; only the type marks it.
            body->SetMsgType(BehaviorBodyMsg::kAnswerFailed);
        }
        const QString written = serialization::WriteBodyText(*body);
        // An answer that cannot be written counts as failure, so the request is not handed on.
        if (written.isEmpty()) {
            result = false;
        } else {
            answerText = written.trimmed();
        }
        body.reset();
        IServiceManager* next = NextManager();
        if (result && next != nullptr) {
            result = next->ExecuteRequest(bodyText.trimmed(), headerKeys, headerValues, answerText);
        }
    }
    Log().Step(result ? kLevelDebug : kLevelError, kExecuteRequest, ComponentLog::Outcome(result));
    return result;
}

} // namespace coreservices
