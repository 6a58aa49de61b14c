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
#include "GenericPipeTransport.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class ITransversalServicesProvider;

class StdPipeClientBehaviorManager : public GenericPipeTransport {
    Q_OBJECT

public:
    StdPipeClientBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                 const QStringList& values);
    ~StdPipeClientBehaviorManager() override;

    // Sends message; true when the host accepted the request and the whole answer arrived. The answer waits
    // for Get.
    bool Post(QString& message) override;

    // The blocking exchange of Post: request bytes out, answer bytes in.
    bool SendReceiveMsg(const uint8_t* request, uint32_t requestLength, std::vector<uint8_t>* answer,
                        uint32_t* answerLength);
};
