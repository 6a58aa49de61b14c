#pragma once
// Serves the software-update control pipe on the platform's pipe server: a listening thread keeps one
// instance waiting and hands each connected client to a thread of its own, which carries one request of
// flow 6 to the check manager and answers it. Finished client threads are joined by the listening thread
// within about 50 ms; the destructor stops and joins all of them.
#include "ChkSwUpd/IChkSwUpdExtComManager.h"
#include "Logger/ILogger.h"

#include "platform/Event.h"
#include "platform/PipeServer.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quillon {

class ChkSwUpdExtComManager : public IChkSwUpdExtComManager {
public:
    // The flow type a client of this pipe announces.
    static constexpr int32_t kFlowSoftwareUpdate = 6;
    // Size of the request and answer record, in bytes.
    static constexpr size_t kRecordBytes = 12;
    // How long a client may take for its flow type and its request, and the answer for its write, in ms.
    static constexpr uint32_t kClientTimeoutMs = 10000;

    // pipeName: "\\.\pipe\ChkSwUpdExtCom" + the unique ID. logger may be null.
    ChkSwUpdExtComManager(ILogger* logger, std::string pipeName);
    ~ChkSwUpdExtComManager() override;
    ChkSwUpdExtComManager(const ChkSwUpdExtComManager&) = delete;
    ChkSwUpdExtComManager& operator=(const ChkSwUpdExtComManager&) = delete;

    bool Initialize(IChkSwUpdManager* manager) override;

    const std::string& PipeName() const { return pipeName_; }

private:
    struct Client {
        std::unique_ptr<platform::PipeServer> pipe;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    std::unique_ptr<platform::PipeServer> MakeInstance();
    void Listen(std::unique_ptr<platform::PipeServer> instance);
    void Serve(Client* client);
    // Joins and deletes the clients whose thread has ended (all of them when all is true).
    void ReapClients(bool all);

    ILogger* logger_;
    std::string pipeName_;
    IChkSwUpdManager* manager_ = nullptr;
    int state_ = 0; // 0 created, 1 serving, 2 closing
    std::unique_ptr<platform::Event> stop_;
    std::thread listener_;
    std::mutex clientsMutex_;
    std::list<std::unique_ptr<Client>> clients_;
};

} // namespace quillon
