#include "ChkSwUpd/ChkSwUpdExtComManager.h"

#include "Logger/LogLevel.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <utility>

namespace quillon {

namespace {

// How long the listening thread waits for a client before it joins finished client threads, in ms.
constexpr uint32_t kListenSliceMs = 50;

enum Command : int32_t { kCommandEnable = 1, kCommandDisable = 2, kCommandExclude = 3 };

int32_t ReadInt32LE(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

void WriteInt32LE(uint8_t* bytes, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    bytes[0] = static_cast<uint8_t>(v);
    bytes[1] = static_cast<uint8_t>(v >> 8);
    bytes[2] = static_cast<uint8_t>(v >> 16);
    bytes[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

ChkSwUpdExtComManager::ChkSwUpdExtComManager(ILogger* logger, std::string pipeName)
    : logger_(logger), pipeName_(std::move(pipeName)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdExtComManager::ChkSwUpdExtComManager");
    }
}

ChkSwUpdExtComManager::~ChkSwUpdExtComManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Destructing] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdExtComManager::~ChkSwUpdExtComManager");
    }
    state_ = 2;
    if (stop_ != nullptr) {
        stop_->Set();
    }
    if (listener_.joinable()) {
        listener_.join();
    }
    ReapClients(true);
    manager_ = nullptr;
}

bool ChkSwUpdExtComManager::Initialize(IChkSwUpdManager* manager) {
    const char16_t* method = u"quillon::ChkSwUpdExtComManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] {%s}", kLevelInfo, method);
    }
    if (state_ != 0 || manager == nullptr) {
        return false;
    }
    manager_ = manager;
    stop_ = platform::Event::CreateUnnamed(true, false);
    std::unique_ptr<platform::PipeServer> first = stop_ != nullptr ? MakeInstance() : nullptr;
    if (first == nullptr) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] [fail] {%s}", kLevelInfo, method);
        }
        manager_ = nullptr;
        return false;
    }
    try {
        listener_ = std::thread([this, instance = first.release()]() mutable {
            Listen(std::unique_ptr<platform::PipeServer>(instance));
        });
    } catch (const std::exception&) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] [fail] {%s}", kLevelInfo, method);
        }
        manager_ = nullptr;
        return false;
    }
    state_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Initializing] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

std::unique_ptr<platform::PipeServer> ChkSwUpdExtComManager::MakeInstance() {
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Message;
    options.readMode = platform::PipeReadMode::Message;
    // The switch is a user's choice made from the user's own session (the SetUpdateCheck tool).
    options.access = platform::PipeAccess::LocalUsers;
    options.maxInstances = platform::kPipeUnlimitedInstances;
    uint32_t error = 0;
    return platform::PipeServer::Create(pipeName_, options, &error);
}

void ChkSwUpdExtComManager::Listen(std::unique_ptr<platform::PipeServer> instance) {
    try {
        while (!stop_->IsSignalled()) {
            ReapClients(false);
            if (instance == nullptr) {
                instance = MakeInstance();
                if (instance == nullptr) {
                    platform::WaitForOne(stop_.get(), kListenSliceMs * 2);
                    continue;
                }
            }
            bool connected = instance->Connect(kListenSliceMs, {stop_.get()});
            if (!connected) {
                uint32_t error = platform::GetLastError();
                if (error == platform::kErrorNoData) {
                    instance->Disconnect();
                    continue;
                }
                if (error != platform::kErrorPipeConnected) {
                    continue;
                }
            }
            auto client = std::make_unique<Client>();
            client->pipe = std::move(instance);
            Client* raw = client.get();
            {
                std::lock_guard<std::mutex> lock(clientsMutex_);
                clients_.push_back(std::move(client));
            }
            try {
                raw->thread = std::thread([this, raw] { Serve(raw); });
            } catch (const std::exception&) {
                raw->pipe->Disconnect();
                raw->done = true;
            }
        }
    } catch (const std::exception&) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdExtComManager] [Listen] [fail] {%s}", kLevelError,
                         u"quillon::ChkSwUpdExtComManager::Listen");
        }
    }
}

void ChkSwUpdExtComManager::ReapClients(bool all) {
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard<std::mutex> lock(clientsMutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (all || (*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& client : finished) {
        if (client->thread.joinable()) {
            client->thread.join();
        }
    }
}

void ChkSwUpdExtComManager::Serve(Client* client) {
    const char16_t* method = u"quillon::CSUComFlowSupervisor::ThreadProcessing";
    platform::PipeServer& pipe = *client->pipe;
    try {
        uint8_t flow[4] = {};
        size_t got = 0;
        // Only flow 6 is carried here: the printer flows of the broker pipe need printer objects this pipe
        // does not have, so a client announcing them is disconnected without an answer.
        if (pipe.Read(flow, sizeof(flow), &got, kClientTimeoutMs, {stop_.get()}) && got == sizeof(flow) &&
            ReadInt32LE(flow) == kFlowSoftwareUpdate) {
            uint8_t record[kRecordBytes] = {};
            got = 0;
            if (pipe.Read(record, sizeof(record), &got, kClientTimeoutMs, {stop_.get()}) && got == sizeof(record)) {
                const int32_t command = ReadInt32LE(record);
                const int32_t argument = ReadInt32LE(record + 4);
                const char16_t* what = nullptr;
                int32_t result = 0;
                switch (command) {
                case kCommandEnable:
                    what = u"request enabling check sw update";
                    break;
                case kCommandDisable:
                    what = u"request disabling check sw update";
                    break;
                case kCommandExclude:
                    what = u"request excluding current sw update";
                    break;
                default:
                    break;
                }
                if (what != nullptr && manager_ != nullptr) {
                    if (logger_ != nullptr) {
                        logger_->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] {%s}", kLevelDebug, what, method);
                    }
                    if (command == kCommandEnable) {
                        result = manager_->Start(argument);
                    } else if (command == kCommandDisable) {
                        result = manager_->Stop(argument);
                    } else {
                        manager_->ExcludeCurrentUpd();
                        result = 1;
                    }
                    WriteInt32LE(record + 8, result);
                    if (logger_ != nullptr) {
                        logger_->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] {%s}", kLevelDebug,
                                     what, method);
                    }
                    size_t written = 0;
                    bool sent = pipe.Write(record, sizeof(record), &written, kClientTimeoutMs, {stop_.get()}) &&
                                written == sizeof(record);
                    if (sent) {
                        pipe.Flush(kClientTimeoutMs, {stop_.get()});
                    }
                    if (logger_ != nullptr) {
                        logger_->Log(sent ? u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [pass] {%s}"
                                          : u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [fail] {%s}",
                                     kLevelDebug, what, method);
                    }
                }
            }
        }
    } catch (const std::exception&) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [CSUComFlowSupervisor] [fail] {%s}", kLevelError, method);
        }
    }
    pipe.Disconnect();
    pipe.Close();
    client->done = true;
}

} // namespace quillon
