#pragma once
// A connection to a printer's broker pipe of the centre service ("\\.\pipe\ExtCom" + printer ID) on its SDK
// flow, one per request: opened with the centre's retry rules, switched to message mode, the flow number
// written; then records of 1184 bytes are exchanged. Closed when the object goes.
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"

#include "platform/PipeClient.h"
#include "centrepipes/PipeNames.h"

#include <memory>
#include <string>

namespace coreservices {

inline constexpr const char16_t* kBrokerPipePrefix = centrepipes::kExtComPipePrefixW;

class BrokerConnection {
public:
    // How an absent or busy pipe is retried: an absent pipe is paused for (500 ms) up to 9 times, a busy one
    // waited for (3000 ms) up to 4 times. kSingleRecord also pauses on any other failed wait; kChunked gives
    // up on it at once.
    enum class Retry { kSingleRecord, kChunked };

    // Connects; Connected() tells whether it worked. answerTimeoutMs bounds each record read.
    BrokerConnection(const std::u16string& pipeName, Retry retry, int answerTimeoutMs);
    ~BrokerConnection();
    BrokerConnection(const BrokerConnection&) = delete;
    BrokerConnection& operator=(const BrokerConnection&) = delete;

    bool Connected() const { return pipe_ != nullptr; }

    // Writes the whole record; false (and the connection closed) when fewer bytes went.
    bool Write(const centrepipes::SDKComMessage& record);
    // Reads one whole record into record; false (record untouched, connection closed) otherwise.
    bool Read(centrepipes::SDKComMessage* record);
    // Write, then Read into the same record.
    bool Exchange(centrepipes::SDKComMessage* record);

private:
    std::unique_ptr<platform::PipeClient> pipe_;
    int answerTimeoutMs_;
};

} // namespace coreservices
