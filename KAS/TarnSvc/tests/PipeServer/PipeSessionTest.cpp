// A pipe session over a scripted instance: what it writes for each request message, and when it ends.
#include "App/IPipeListener.h"
#include "TarnPipeServerConnectionSupervisor.h"
#include "TransversalContextProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace Tarn;

namespace {

// An instance whose client sends the given messages, one after the other, then goes; it keeps what the session
// writes.
class ScriptedInstance : public IPipeListener {
public:
    explicit ScriptedInstance(std::vector<std::string> messages) : messages_(messages.begin(), messages.end()) {}

    bool Start() override { return true; }
    void Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    void Terminate() override { Stop(); }
    bool Write(const char* data, uint32_t length, uint32_t* written) override {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.emplace_back(data, length);
        *written = length;
        return true;
    }
    int Read(char* buffer, uint32_t capacity, uint32_t* read) override {
        std::lock_guard<std::mutex> lock(mutex_);
        *read = 0;
        if (messages_.empty()) {
            return -1; // the client has gone
        }
        std::string& message = messages_.front();
        *read = static_cast<uint32_t>(std::min<size_t>(capacity, message.size()));
        std::memcpy(buffer, message.data(), *read);
        message.erase(0, *read);
        if (!message.empty()) {
            return 0;
        }
        messages_.pop_front();
        return 1;
    }

    // What the session wrote, once it has stopped the instance (empty when it did not within 30 s).
    std::vector<std::string> WritesOnceStopped() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return stopped_; })) {
            return {};
        }
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> messages_;
    std::vector<std::string> writes_;
    bool stopped_ = false;
};

std::string EchoRequest(const std::string& data, const std::string& id) {
    return R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + data + R"("},"id":")" + id + "\"}";
}

std::string EchoAnswer(const std::string& data, const std::string& id) {
    return R"({"jsonrpc":"2.0","result":")" + data + R"(","id":")" + id + "\"}";
}

// An answer longer than a pipe message carries is replaced by the error under the request's id, and the
// session goes on with the next request. (The limit is lowered here; the pipe's own is 4 GiB - 1.)
TEST(TarnPipeSessionTest, AnswerLongerThanAPipeMessageIsAnsweredWithAnError) {
    auto registry = TransversalContextProvider::Create();
    ASSERT_TRUE(registry->Initialize());
    const std::string fits(20, 'f');
    const std::string large(200, 'l');
    const size_t largeAnswer = EchoAnswer(large, "2").size();
    ScriptedInstance instance({EchoRequest(fits, "1"), EchoRequest(large, "2"), EchoRequest(fits, "3")});
    PipeSessionConfig config;
    config.maxAnswerSize = 100;
    {
        TarnPipeServerConnectionSupervisor session(registry.get(), &instance, config);
        ASSERT_TRUE(session.Start());
        const std::vector<std::string> writes = instance.WritesOnceStopped();
        const std::vector<std::string> expected = {
            EchoAnswer(fits, "1"),
            R"({"jsonrpc":"2.0","error":{"code":-32002,"message":"(E) Answer too large for the pipe: )" +
                std::to_string(largeAnswer) + R"( bytes, a pipe message carries at most 100 bytes"},"id":"2"})",
            EchoAnswer(fits, "3"),
        };
        EXPECT_EQ(expected, writes);
    }
    EXPECT_EQ(PipeSessionConfig().maxAnswerSize, kPipeMessageMaxBytes);
}

} // namespace
