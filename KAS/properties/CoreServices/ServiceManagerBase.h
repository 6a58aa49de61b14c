#pragma once
// What every service manager of the plug-in does around its own handling of a request: the entry line, the
// body read (nothing when the manager is not initialised), the manager's handler, the answer marked failed
// when the handler did not succeed, the answer body written into answerText, the request handed on to the
// next manager when it succeeded, and the outcome line.
#include "IServiceManager.h"
#include "ServiceLog.h"

class BehaviorBodyMsg;

namespace coreservices {

class ServiceManagerBase : public IServiceManager {
public:
    // False without touching answerText when not initialised or when bodyText holds no body; otherwise the
    // answer body (message type 2, or 3 on failure) is in answerText.
    bool ExecuteRequest(const QString& bodyText, const QStringList& headerKeys, const QStringList& headerValues,
                        QString& answerText) override;

    virtual bool IsInitialized() const = 0;

protected:
    // The manager's log, under its own class name.
    virtual ComponentLog Log() const = 0;
    // The manager's own work on a request body read from the request: leaves the answer's parameters in body
    // and returns true when the request succeeded.
    virtual bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                               const QStringList& headerValues) = 0;
    // The manager that executes every successful request again (may be null).
    virtual IServiceManager* NextManager() const = 0;
};

} // namespace coreservices
