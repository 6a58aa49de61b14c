#pragma once
// An in-test stand-in for the centre's broker pipe of one printer as a print job meets it: the
// language-monitor flow (flow 1: open session, checkpoints, close session, 24-byte records) and the SDK flow's
// open, write and close (flow 2). Every request is recorded in order; the written bytes are gathered.
#include "FakeBrokerPipe.h"
#include "centrepipes/LMComMessage.h"
#include "centrepipes/SDKComMessage.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace printtest {

// A printer ID of exactly 40 characters, as the centre stores them.
inline std::string MakePrinterId(int n) {
    return tarntest::MakeTestPrinterId("{7A31C0DE-0000-4000-8000-", n);
}

using tarntest::BrokerPipe;

// Adds a driver, a port and the printer `name` to the test's spooler, with printerId stored under "DsUser"
// "PrinterID" (as the string it is, so that a test may store one of another length).
inline bool AddTestPrinter(const std::string& name, const std::string& printerId) {
    return tarntest::AddSpoolerPrinter(name, "Kyvern Print Test Driver", printerId, true);
}

class FakeJobBroker {
public:
    struct Config {
        int32_t openResult = 1; // flow 1 open session
        int32_t session = 2;
        std::map<int32_t, int32_t> checkpointResults; // type -> result (default 1)
        int writeFailing = -1;                        // index of the flow-2 write that fails (-1: none)
        bool answerShort = false;                     // flow 1 answers with 8 bytes only
    };

    explicit FakeJobBroker(const std::string& printerId)
        : pipe_(printerId, "FakeJobBroker", [this](tarntest::BrokerPipeServer&) { HandleConnection(); }) {}
    bool Ok() const { return pipe_.Ok(); }
    void Configure(const std::function<void(Config&)>& change) {
        std::lock_guard<std::mutex> guard(mutex_);
        change(config_);
    }
    // "open", "cp<type>", "close" (flow 1); "port-open", "write<bytes>", "port-close" (flow 2).
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }
    // Only the flow-1 events.
    std::vector<std::string> MonitorEvents() {
        std::vector<std::string> result;
        for (const std::string& e : Events()) {
            if (e == "open" || e == "close" || e.rfind("cp", 0) == 0) {
                result.push_back(e);
            }
        }
        return result;
    }
    std::string Written() {
        std::lock_guard<std::mutex> guard(mutex_);
        return written_;
    }
    std::vector<centrepipes::LMComMessage> MonitorRequests() {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }

private:
    void Record(const std::string& event) {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(event);
    }
    Config Current() {
        std::lock_guard<std::mutex> guard(mutex_);
        return config_;
    }

    void HandleConnection() {
        uint8_t flow = 0;
        if (!pipe_.ReadFlow(&flow)) {
            return;
        }
        if (flow == 1) {
            HandleMonitor();
        } else if (flow == 2) {
            HandleSdk();
        }
    }

    void HandleMonitor() {
        uint8_t bytes[centrepipes::kLmMessageSize];
        size_t read = 0;
        if (!pipe_.Read(bytes, sizeof(bytes), &read) || read != sizeof(bytes)) {
            return;
        }
        centrepipes::LMComMessage message;
        message.ReadFrom(bytes, read);
        const Config config = Current();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            requests_.push_back(message);
        }
        if (message.command == centrepipes::kLmCommandOpenSession) {
            Record("open");
            message.result = config.openResult;
            message.session = config.openResult != 0 ? config.session : -1;
        } else if (message.command == centrepipes::kLmCommandCheckpoint) {
            Record("cp" + std::to_string(message.checkpoint));
            const auto found = config.checkpointResults.find(message.checkpoint);
            message.result = found != config.checkpointResults.end() ? found->second : 1;
        } else {
            Record("close");
            message.result = 1;
        }
        message.Encode(bytes);
        pipe_.Write(bytes, config.answerShort ? 8 : sizeof(bytes));
    }

    bool ReadRecord(centrepipes::SDKComMessage* record) { return pipe_.ReadSdkRecord(record); }
    void WriteRecord(const centrepipes::SDKComMessage& record) { pipe_.WriteSdkRecord(record); }

    void HandleSdk() {
        centrepipes::SDKComMessage request;
        if (!ReadRecord(&request)) {
            return;
        }
        const Config config = Current();
        if (request.action == centrepipes::kSdkActionOpenSession ||
            request.action == centrepipes::kSdkActionCloseSession) {
            Record(request.action == centrepipes::kSdkActionOpenSession ? "port-open" : "port-close");
            request.result = 1;
            request.session = request.action == centrepipes::kSdkActionOpenSession ? -1 : request.session;
            WriteRecord(request);
            return;
        }
        if (request.action != centrepipes::kSdkActionWrite) {
            return;
        }
        std::string buffer;
        for (int32_t i = 1;; ++i) {
            buffer.append(reinterpret_cast<const char*>(request.data.data()),
                          std::min<uint32_t>(request.chunkSize, centrepipes::kSdkChunkCapacity));
            const bool last = i >= request.chunkCount;
            int index = 0;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                index = writes_;
            }
            request.result = last && index == config.writeFailing ? 0 : 1;
            WriteRecord(request);
            if (last) {
                break;
            }
            if (!ReadRecord(&request)) {
                return;
            }
        }
        std::lock_guard<std::mutex> guard(mutex_);
        const bool failed = writes_ == config.writeFailing;
        events_.push_back((failed ? "failed-write" : "write") + std::to_string(buffer.size()));
        if (!failed) {
            written_ += buffer;
        }
        ++writes_;
    }

    std::mutex mutex_;
    Config config_;
    std::vector<std::string> events_;
    std::vector<centrepipes::LMComMessage> requests_;
    std::string written_;
    int writes_ = 0;
    tarntest::BrokerPipeServer pipe_; // last: its thread ends before the members above go
};

} // namespace printtest
