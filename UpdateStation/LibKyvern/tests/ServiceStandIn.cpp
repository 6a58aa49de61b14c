/*
 * Serves a named pipe from a single thread so that client code can talk to a service inside the
 * test process. The constructor creates the pipe and starts the loop only if that worked. For each
 * connection the loop gathers one request, records it, passes it to the handler, writes the answer
 * and disconnects. The handler runs on that thread, so it must lock whatever it shares with the
 * test.
 */
#include "ServiceStandIn.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

#include <chrono>

namespace kyvtest {

namespace {

// The pipe carries bytes without message bounds or a length, so a request counts as complete once
// it parses.
bool IsWholeJson(const std::string& text) {
    try {
        Poco::JSON::Parser().parse(text);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

ServiceStandIn::ServiceStandIn(Handler handler, Options options) : handler_(std::move(handler)), options_(options) {
    platform::PipeServerOptions pipe;
    pipe.type = platform::PipeType::Byte;
    pipe.readMode = platform::PipeReadMode::Byte;
    pipe.maxInstances = 1;
    pipe.defaultTimeoutMs = 2000; // how long a client waits for the instance while it serves another
    server_ = platform::PipeServer::Create("\\\\.\\pipe\\Tarn2Server00", pipe);
    if (server_) {
        thread_ = std::thread([this] { Loop(); });
    }
}

ServiceStandIn::~ServiceStandIn() {
    // Set before the pipe is closed, so that the loop finds the flag when its wait ends; the join
    // comes last.
    stopping_ = true;
    if (server_) {
        server_->Close();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<std::string> ServiceStandIn::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ServiceStandIn::Loop() {
    while (!stopping_) {
        if (!server_->Connect(200)) {
            if (platform::GetLastError() == platform::kErrorInvalidHandle) {
                return;
            }
            // This error means that the client connected before the wait began, so it is served.
            // Other failures, such as a timeout, only lead back to the stop check.
            if (platform::GetLastError() != platform::kErrorPipeConnected) {
                continue;
            }
        }
        std::string request;
        char piece[4096];
        size_t got = 0;
        while (!IsWholeJson(request) && server_->Read(piece, sizeof piece, &got, 5000)) {
            request.append(piece, got);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler runs, so a client that has its answer finds its request
            // in the list.
            requests_.push_back(request);
        }
        const std::string answer = handler_(request);
        size_t written = 0;
        if (options_.msPerByte > 0) {
            for (size_t i = 0; i < answer.size() && !stopping_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.msPerByte));
                if (!server_->Write(answer.data() + i, 1, &written, 5000)) {
                    break;
                }
            }
        } else {
            server_->Write(answer.data(), answer.size(), &written, 5000);
        }
        server_->Flush();
        if (options_.keepsConnection) {
            // Waits for a further request, as the framework service does, until the client closes or 9.9 s.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(9900);
            while (!stopping_ && std::chrono::steady_clock::now() < until &&
                   (server_->Read(piece, sizeof piece, &got, 100) ||
                    platform::GetLastError() == platform::kErrorSemTimeout)) {
            }
        }
        server_->Disconnect();
    }
}

} // namespace kyvtest
