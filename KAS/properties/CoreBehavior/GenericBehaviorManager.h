#pragma once
// The request pattern that every behaviour over a transport follows: Post puts a "Behavior:Header" element
// (the manager's service type and, when it has one, its addressing parameter) directly in front of the
// caller's body text, keeps that composed text in the caller's string and hands it, trimmed, to the
// transport; Get takes the transport's answer, accepts it only under the manager's own header, removes that
// header's re-written text and returns the answer body. Notification managers re-emit what their transport
// signals.
//
// The concrete managers differ only in the class name of their log lines, their service type, their header
// parameter and whether they pass notifications on; they are this class with those three facts.
//
// Threads: every call on the owner's thread; no lock, no thread of its own.
#include "BehaviorLog.h"
#include "IBehaviorManager.h"

#include <QString>
#include <functional>
#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;

class GenericBehaviorManager : public IBehaviorManager {
    Q_OBJECT

public:
    // What a concrete manager is: its class name (log lines), service type, header parameter key (null: none)
    // and whether it re-emits its transport's notifications.
    struct Traits {
        const char16_t* className;
        const char* serviceType;
        const char* headerKey;
        bool notifications;
    };

    // Takes the transport (may be null: Initialize then fails). Reads the header parameter's value from the
    // parallel lists when the manager has one.
    GenericBehaviorManager(ITransversalServicesProvider* host, const Traits& traits, const QStringList& keys,
                           const QStringList& values, IBehaviorManager* transport);
    ~GenericBehaviorManager() override;

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;
    bool Initialize() override;
    QString GetServiceType() override;
    bool Post(QString& message) override;
    bool Get(QString& message) override;

protected:
    bool IsInitialized() const { return state_ == 1; }
    // Initialize with the manager's own readiness test: the entry line, true at once when ready already,
    // else ready() decides (the state word becomes 1 on success) and the outcome line follows.
    bool InitializeWith(const std::function<bool()>& ready);
    IBehaviorManager* Transport() const { return transport_.get(); }
    const behaviorlog::ClassLog& Log() const { return log_; }
    ITransversalServicesProvider* Host() const { return log_.Host(); }

    // The request step with the header parameter's value headerValue: message becomes the header text
    // followed by message (unchanged when the header cannot be written); the trimmed text goes to the
    // transport. The transport's verdict.
    bool ForwardRequest(QString& message, const QString& headerValue);
    // The answer step: the transport's answer into message, accepted when its header names the service type
    // and (for a manager with a header parameter) carries headerValue; message then holds the answer body.
    // On a refused header message keeps the whole answer.
    bool TakeAnswer(QString& message, const QString& headerValue);
    // Sends a body of the manager's own making under the header with headerValue. False when the body cannot
    // be written or the transport refuses.
    bool SendBody(const BehaviorBodyMsg& body, const QString& headerValue);
    // Reads the answer to SendBody: accepted header, message type 2, the method code asked for; *value is its
    // first parameter (an answer without parameters is a failed read).
    bool ReadAnswerValue(int methodType, const QString& headerValue, QString* value);

    // The header parameter's value read at construction (empty for managers without one).
    const QString& HeaderValue() const { return headerValue_; }

private:
    int state_ = 0;
    behaviorlog::ClassLog log_;
    std::unique_ptr<IBehaviorManager> transport_;
    Traits traits_;
    QString headerValue_;
};
