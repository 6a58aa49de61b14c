#pragma once
// A stand-in for the framework service in the test's process: it serves \\.\pipe\Tarn2Server00 of the test's
// machine root, one request a connection, and answers each request (a JSON text) with what the handler
// returns, then ends the connection. The requests are kept in order. As the framework service does, it may
// keep the connection after its answer until the client goes (at most 9.9 s), and write its answer slowly.
#include "platform/PipeServer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kyvtest {

class ServiceStandIn {
public:
    using Handler = std::function<std::string(const std::string& request)>;

    struct Options {
        bool keepsConnection = false; // after the answer, until the client closes its end (9.9 s at most)
        int msPerByte = 0;            // the answer written a byte at a time, this far apart
    };

    explicit ServiceStandIn(Handler handler) : ServiceStandIn(std::move(handler), Options()) {}
    ServiceStandIn(Handler handler, Options options);
    ~ServiceStandIn();

    bool Running() const { return server_ != nullptr; }
    std::vector<std::string> Requests();

private:
    void Loop();

    Handler handler_;
    Options options_;
    std::unique_ptr<platform::PipeServer> server_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace kyvtest
