#pragma once
// What the two transports of the behaviours share: the pipe parameters "PipeRoot" and "PipeID" and the pipe
// name "\\.\pipe\" + PipeRoot + PipeID built by Initialize (which makes no connection), the state word, the
// stored answer that Get hands over once, and the log lines with the transport's own class name.
#include "BehaviorLog.h"
#include "IBehaviorManager.h"

#include <QString>
#include <string>

class ITransversalServicesProvider;

class GenericPipeTransport : public IBehaviorManager {
    Q_OBJECT

public:
    // The longest pipe name, in UTF-16 units (the clients hold it in 512 units with the terminating zero).
    static constexpr size_t kMaxPipeNameUnits = 511;

    GenericPipeTransport(ITransversalServicesProvider* host, const char16_t* className, const QStringList& keys,
                         const QStringList& values);
    ~GenericPipeTransport() override;

    // Logs and drops the notification.
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;
    // True once PipeRoot and PipeID are both non-empty and PrepareClient agrees; at once when ready already.
    bool Initialize() override;
    // Empty: a transport serves any service type.
    QString GetServiceType() override;
    // The stored answer of the last Post, then forgotten (empty when there is none); always true.
    bool Get(QString& message) override;

    // The pipe name built by Initialize (empty before).
    const std::u16string& PipeName() const { return pipeName_; }

protected:
    // What a transport needs besides the pipe name before it is ready (the notification client).
    virtual bool PrepareClient() { return true; }

    bool IsInitialized() const { return state_ == 1; }
    ITransversalServicesProvider* Host() const { return log_.Host(); }
    const behaviorlog::ClassLog& Log() const { return log_; }
    void SetAnswer(const QString& answer) { answer_ = answer; }

private:
    int state_ = 0;
    behaviorlog::ClassLog log_;
    std::u16string pipeName_;
    QString answer_;
    QString pipeRoot_;
    QString pipeId_;
};
