// How long a printer's notification takes to reach a kind-2026 client of the notification pipe: from
// LocNotSupervisor::SendNotification (internal listener pipe, flow 3, the notification pipe's sender, the
// client's 4-byte acknowledgement, the answer back) to the record in the client's hands, beside a bare pipe
// round trip of the same record and acknowledgement.
#include "AppParam/IAppParamManager.h"
#include "GloNot/FactoryGloNotSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/LocNotSupervisor.h"
#include "centrepipes/NotificationRecords.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"

#include "TempMachineRoot.h"
#include "centrepipes/PipeNames.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Supplies the fixed id "Bench". MessageClient is given the notification pipe prefix plus the same
// word, and both internal pipe names end in it, so a change here has to be made there too.
class BenchParams : public quillon::IAppParamManager {
public:
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override {
        quillon::AppParam param;
        param.AppUniqueID = u"Bench";
        return param;
    }
};

// A kind-2026 client on its own thread: reads each record, notes when it arrived, acknowledges it.
class MessageClient {
public:
    // Retries because the pipe may not be there yet: up to 100 attempts with 20 ms between them.
    // If none succeeds, client_ stays null, no thread starts and Ok() returns false.
    explicit MessageClient(const std::string& pipe) {
        for (int i = 0; i < 100 && !client_; ++i) {
            client_ = platform::PipeClient::Open(pipe, 1000);
            if (!client_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!client_) {
            return;
        }
        client_->SetReadMode(platform::PipeReadMode::Message);
        // Low byte first: 0xEA is 234 and 0x07 counts 7 * 256 = 1792, together 2026. It is written
        // before the thread starts, so it precedes every acknowledgement on the pipe.
        const uint8_t kind[4] = {0xEA, 0x07, 0, 0}; // 2026
        size_t moved = 0;
        client_->Write(kind, sizeof kind, &moved, 2000);
        thread_ = std::thread([this] { Run(); });
    }
    // Closing comes first because Run may be blocked in Read; the close makes that read fail, the
    // loop ends and join returns. Joining first could wait forever.
    ~MessageClient() {
        if (client_) {
            client_->Close();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool Ok() const { return client_ != nullptr; }
    // Turns the stored tick count back into a time on the same steady clock the benchmark reads,
    // so the two can be subtracted.
    Clock::time_point LastArrival() const { return Clock::time_point(Clock::duration(lastArrival_.load())); }

private:
    void Run() {
        std::vector<uint8_t> record(1024);
        size_t moved = 0;
        while (client_->Read(record.data(), record.size(), &moved)) {
            // Noted before the acknowledgement is written. The sender's answer follows the
            // acknowledgement, so once a send has returned 1 this already holds that record's
            // arrival.
            lastArrival_ = Clock::now().time_since_epoch().count();
            const uint8_t ack[4] = {1, 0, 0, 0};
            if (!client_->Write(ack, sizeof ack, &moved, 2000)) {
                return;
            }
        }
    }

    std::unique_ptr<platform::PipeClient> client_;
    std::thread thread_;
    // Written by the client's thread and read by the benchmark's, hence atomic.
    std::atomic<Clock::rep> lastArrival_{0};
};

std::vector<uint8_t> Message(int32_t id) {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = 1;
    record.messageID = id; // a new message each time: the sender does not repeat the last one
    record.printerID = u"BENCHPRINTER";
    record.printerName = u"Bench Printer";
    return record.Encode();
}

// Locals are destroyed in reverse order: the client first, which joins its thread, then the
// printer side, then the global side. params is declared before global because global is built
// with its address.
void BM_SendNotificationToKind2026Client(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    BenchParams params;
    std::unique_ptr<quillon::IGloNotSupervisor> global =
        quillon::FactoryGloNotSupervisor::Build(&params, &quillon::FactoryComFlowSupervisor::Build);
    if (!global || !global->Initialize()) {
        state.SkipWithError("global side did not start");
        return;
    }
    quillon::LocNotSupervisor printer(nullptr, u"\\\\.\\pipe\\GloNotIntComListenerBench",
                                      u"\\\\.\\pipe\\GloNotIntComNotifierBench");
    printer.Initialize(nullptr);
    MessageClient client(std::string(centrepipes::kNotificationPipePrefix) + "Bench");
    if (!client.Ok()) {
        state.SkipWithError("no client");
        return;
    }
    int32_t id = 0;
    // Warms up until one send is answered with 1, which shows the whole path is connected. It
    // tries ids 1 to 200, 10 ms apart, so it gives up after about two seconds of sleeping and lets
    // the measurement start anyway.
    while (quillon::SendNotificationRecord(&printer, centrepipes::kClientKindPrinterMessages, Message(++id)) != 1 &&
           id < 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // range(0): pause in ms before each send (0: back to back, as when every printer answers a new client).
    const auto pause = std::chrono::milliseconds(state.range(0));
    double toClientUs = 0;
    int64_t delivered = 0;
    for (auto _ : state) {
        if (pause.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(pause);
            state.ResumeTiming();
        }
        // Taken before Message() encodes the record, so the encoding is part of both the iteration
        // time and to_client_us.
        const Clock::time_point start = Clock::now();
        const int answer =
            quillon::SendNotificationRecord(&printer, centrepipes::kClientKindPrinterMessages, Message(++id));
        // For any other answer LastArrival() may still belong to an earlier record, and the
        // difference would come out negative.
        if (answer == 1) {
            ++delivered;
            toClientUs += std::chrono::duration<double, std::micro>(client.LastArrival() - start).count();
        }
    }
    state.counters["delivered"] = static_cast<double>(delivered);
    // Averages delivered messages only, and gives 0 when there were none. It ends at the client,
    // while the iteration time also holds the way back.
    state.counters["to_client_us"] = delivered > 0 ? toClientUs / static_cast<double>(delivered) : 0;
}
// The fixed 100 iterations make "delivered" readable as a share of 100.
BENCHMARK(BM_SendNotificationToKind2026Client)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The same 628-byte record and 4-byte acknowledgement over one already connected pipe.
void BM_BarePipeRecordAndAck(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    const std::string name = "\\\\.\\pipe\\KyvBenchNotificationBare";
    platform::PipeServerOptions options;
    std::unique_ptr<platform::PipeServer> server = platform::PipeServer::Create(name, options);
    std::unique_ptr<platform::PipeClient> client = platform::PipeClient::Open(name);
    if (!server || !client) {
        state.SkipWithError("pipe not made");
        return;
    }
    server->Connect(1000);
    client->SetReadMode(platform::PipeReadMode::Message);
    std::atomic<bool> done{false};
    std::thread answering([&] {
        std::vector<uint8_t> record(1024);
        size_t moved = 0;
        // The flag is tested only between records; a thread already waiting in Read is released by
        // server->Close() below.
        while (!done && client->Read(record.data(), record.size(), &moved)) {
            const uint8_t ack[4] = {1, 0, 0, 0};
            client->Write(ack, sizeof ack, &moved);
        }
    });
    const std::vector<uint8_t> record = Message(1);
    uint8_t ack[4];
    size_t moved = 0;
    for (auto _ : state) {
        // One record is in flight at a time: the next write waits for the acknowledgement of the
        // last.
        server->Write(record.data(), record.size(), &moved);
        server->Read(ack, sizeof ack, &moved);
    }
    // Flag, close, join, in this order: the answering thread then finds either the flag set or its
    // read failed, and the join can finish.
    done = true;
    server->Close();
    answering.join();
}
BENCHMARK(BM_BarePipeRecordAndAck)->Unit(benchmark::kMicrosecond);

} // namespace

// No setup is needed in main, since each benchmark makes its own machine root.
BENCHMARK_MAIN();
