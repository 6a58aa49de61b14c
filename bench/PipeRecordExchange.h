#pragma once
// A named-pipe server answering on its own thread, and the round trip of one 1184-byte record through it: the
// bare platform-pipe exchange that the suite's pipe clients are measured against. And a server of one record
// per connection, as a broker's listeners take them: the bare cost of a connection of the SDK flow.
#include "centrepipes/SDKComMessage.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

constexpr size_t kPipeRecordSize = centrepipes::kSdkMessageSize;
constexpr size_t kPipeResponderBuffer = 2 * 1024 * 1024;

// A server instance on its own thread that answers each message: the same message back (echo), or a 4-byte
// acknowledgement (ack), until stopped.
class PipeResponder {
public:
    PipeResponder(const std::string& name, bool echo) : stop_(platform::Event::CreateUnnamed(true, false)) {
        platform::PipeServerOptions options;
        server_ = platform::PipeServer::Create(name, options);
        client_ = platform::PipeClient::Open(name);
        client_->SetReadMode(platform::PipeReadMode::Message);
        thread_ = std::thread([this, echo] { Run(echo); });
    }
    ~PipeResponder() {
        stop_->Set();
        thread_.join();
    }
    PipeResponder(const PipeResponder&) = delete;
    PipeResponder& operator=(const PipeResponder&) = delete;
    platform::PipeClient& Client() { return *client_; }

private:
    void Run(bool echo) {
        std::vector<uint8_t> buffer(kPipeResponderBuffer);
        std::vector<platform::Waitable*> stops{stop_.get()};
        for (;;) {
            size_t got = 0;
            if (!server_->Read(buffer.data(), buffer.size(), &got, platform::kInfinite, stops)) {
                return;
            }
            if (!server_->Write(buffer.data(), echo ? got : 4, nullptr, platform::kInfinite, stops)) {
                return;
            }
        }
    }
    std::unique_ptr<platform::Event> stop_;
    std::unique_ptr<platform::PipeServer> server_;
    std::unique_ptr<platform::PipeClient> client_;
    std::thread thread_;
};

// One record written and its echo read back per iteration, on a pipe of the given name.
inline void PipeRecordRoundTripLoop(benchmark::State& state, const std::string& pipeName) {
    PipeResponder responder(pipeName, true);
    std::vector<uint8_t> record(kPipeRecordSize, 0x42), answer(kPipeRecordSize);
    for (auto _ : state) {
        size_t got = 0;
        if (!responder.Client().Write(record.data(), record.size(), nullptr) ||
            !responder.Client().Read(answer.data(), answer.size(), &got) || got != kPipeRecordSize) {
            state.SkipWithError("pipe exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Connections served as the broker's listeners take them: the 4-byte flow number, then each record answered
// with the record itself until the client closes. As in the broker, the next instance is made as soon as a
// client is connected and each instance serves one client, but all on one thread.
class BareConnectionServer {
public:
    explicit BareConnectionServer(const std::string& name)
        : name_(name), stop_(platform::Event::CreateUnnamed(true, false)), first_(Create()) {
        if (first_) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    ~BareConnectionServer() {
        stop_->Set();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    BareConnectionServer(const BareConnectionServer&) = delete;
    BareConnectionServer& operator=(const BareConnectionServer&) = delete;
    bool Serving() const { return thread_.joinable(); }

private:
    std::unique_ptr<platform::PipeServer> Create() const {
        platform::PipeServerOptions options;
        options.type = platform::PipeType::Message;
        options.readMode = platform::PipeReadMode::Message;
        return platform::PipeServer::Create(name_, options);
    }
    void Run() {
        const std::vector<platform::Waitable*> stops{stop_.get()};
        std::vector<uint8_t> record(kPipeRecordSize);
        std::unique_ptr<platform::PipeServer> current = std::move(first_);
        while (current && !stop_->IsSignalled()) {
            if (!current->Connect(platform::kInfinite, stops) &&
                platform::GetLastError() != platform::kErrorPipeConnected) {
                break;
            }
            std::unique_ptr<platform::PipeServer> next = Create();
            size_t got = 0;
            if (current->Read(record.data(), 4, &got, 5000, stops)) {
                // Until the client closes.
                while (current->Read(record.data(), record.size(), &got, 5000, stops) && got == record.size() &&
                       current->Write(record.data(), record.size(), nullptr, 5000, stops)) {
                }
            }
            current = std::move(next);
        }
    }
    std::string name_;
    std::unique_ptr<platform::Event> stop_;
    std::unique_ptr<platform::PipeServer> first_;
    std::thread thread_;
};

// One connection to a BareConnectionServer: connect, message mode, flow number 2, then `records` records each
// written and its answer read; the first record's first byte is firstByte when one is given.
inline bool BareConnectionExchange(const std::string& pipeName, int records = 1, int firstByte = -1) {
    auto client = platform::PipeClient::Open(pipeName, 2000);
    if (!client || !client->SetReadMode(platform::PipeReadMode::Message)) {
        return false;
    }
    const uint8_t flow[4] = {2, 0, 0, 0};
    std::vector<uint8_t> record(kPipeRecordSize, 0x42);
    if (firstByte >= 0) {
        record[0] = static_cast<uint8_t>(firstByte);
    }
    if (!client->Write(flow, sizeof flow, nullptr, 2000)) {
        return false;
    }
    for (int exchange = 0; exchange < records; ++exchange) {
        size_t got = 0;
        if (!client->Write(record.data(), record.size(), nullptr, 2000) ||
            !client->Read(record.data(), record.size(), &got, 5000) || got != record.size()) {
            return false;
        }
    }
    return true;
}
