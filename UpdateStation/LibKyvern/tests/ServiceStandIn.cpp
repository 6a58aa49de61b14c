#include "ServiceStandIn.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

namespace kyvtest {

namespace {

bool IsWholeJson(const std::string& text) {
    try {
        Poco::JSON::Parser().parse(text);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

ServiceStandIn::ServiceStandIn(Handler handler) : handler_(std::move(handler)) {
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Byte;
    options.readMode = platform::PipeReadMode::Byte;
    options.maxInstances = 1;
    options.defaultTimeoutMs = 2000; // how long a client waits for the instance while it serves another
    server_ = platform::PipeServer::Create("\\\\.\\pipe\\Tarn2Server00", options);
    if (server_) {
        thread_ = std::thread([this] { Loop(); });
    }
}

ServiceStandIn::~ServiceStandIn() {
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
            requests_.push_back(request);
        }
        const std::string answer = handler_(request);
        size_t written = 0;
        server_->Write(answer.data(), answer.size(), &written, 5000);
        server_->Flush();
        server_->Disconnect();
    }
}

} // namespace kyvtest
