#pragma once
// The request transport of the behaviours: Post sends one whole behaviour message (header and body) over a
// new request connection to the host's services pipe "\\.\pipe\" + PipeRoot + PipeID and keeps the answer
// text; Get hands it over once. While an exchange runs, the calling (GUI) thread keeps processing events
// except user input, and polls for the end every 10 ms; there is no time limit beyond the exchange's own.
//
// Each exchange waits for its own completion: a Post started by an event processed during another Post's
// wait runs its own exchange to the end and takes nothing of the outer one.
//
// Threads: all calls on the owner's thread; the request client's worker only reports its end.
#include "IBehaviorManager.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class ITransversalServicesProvider;

class StdPipeClientBehaviorManager : public IBehaviorManager {
    Q_OBJECT

public:
    StdPipeClientBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                 const QStringList& values);
    ~StdPipeClientBehaviorManager() override;

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;
    // True once PipeRoot and PipeID are both non-empty (no connection is made here).
    bool Initialize() override;
    QString GetServiceType() override;
    // Sends message; true when the host accepted the request and the whole answer arrived.
    bool Post(QString& message) override;
    // The answer of the last Post (empty after a failed Post or a second Get); always true.
    bool Get(QString& message) override;

    // The blocking exchange of Post: request bytes out, answer bytes in.
    bool SendReceiveMsg(const uint8_t* request, uint32_t requestLength, std::vector<uint8_t>* answer,
                        uint32_t* answerLength);

    // The pipe name built by Initialize (empty before).
    const std::u16string& PipeName() const { return pipeName_; }

private:
    int state_ = 0;
    ITransversalServicesProvider* host_;
    std::u16string pipeName_;
    QString answer_;
    QString pipeRoot_;
    QString pipeId_;
};
