#pragma once
// A named-pipe server answering on its own thread, and the round trip of one 1184-byte record through it: the
// bare platform-pipe exchange that the suite's pipe clients are measured against.
#include "centrepipes/SDKComMessage.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"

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
