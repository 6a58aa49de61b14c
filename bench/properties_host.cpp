// The properties host's services pipe: a behaviour's Post and Get through the local services provider to a
// stand-in service manager (the bench's plug-in, which answers a short text without reading the request), beside
// the bare platform pipe carrying the same frames and echoes between two threads of the process:
//   ProviderPostGet/100        a request of about 100 bytes posted by the behaviour plug-in's request client
//   ProviderPostGet/1048576    the same with a request of about 1 MiB
//   ProviderExchange/100       the wire client below against the provider, with a request it routes to the
//   ProviderExchange/1048576   manager (the provider's own cost, without the behaviour's 10 ms poll)
//   BarePipeExchange/100       the provider's wire alone: client type, request frames each echoed, the
//                              outcome echo, one answer frame and its echo, the final frame
//   BarePipeExchange/1048576   the same with 1 MiB
// The ratios of interest, printed after the table: ProviderExchange/BarePipeExchange at each size (what the
// provider, its threads and the header routing add to the wire), as wall time and as the CPU of the whole
// process an exchange (process_cpu_us), and ProviderPostGet/ProviderExchange (the behaviour). Each run makes its
// own machine root. Run on two cores, three times:
//   taskset -c 4,5 build/bench/bench_properties_host --benchmark_repetitions=3
#include "IBehaviorManagerFactory.h"
#include "LocalServicesProvider.h"
#include "ServicesPipeFrame.h"
#include "RunTable.h"
#include "TempMachineRoot.h"
#include "../KAS/properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "platform/WinError.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

IAppConfigManager* const kConfig = reinterpret_cast<IAppConfigManager*>(0x10);
IResourceManager* const kResources = reinterpret_cast<IResourceManager*>(0x20);

// A request body whose whole text is about `bytes` long (its parameter travels as Base64).
QString BodyOf(size_t bytes) {
    const size_t payload = bytes > 300 ? (bytes - 300) * 3 / 4 : 8;
    return serialization::WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{QString(static_cast<int>(payload), 'p')}))
        .trimmed();
}

// A provider in this process serving "SingleSetting" with the tests' stand-in manager, on \\.\pipe\SP42.
class ProviderFixture {
public:
    ProviderFixture() : program_(root_.Path() + "/program"), context_(nullptr, kConfig, kResources) {
        platform::MakeFolders(program_);
        ::setenv(platform::kProgramDirVariable, program_.c_str(), 1);
        const std::string plugin = kyvtest::TestsDir() + "/../bench/libBenchEchoService.so";
        ::symlink(plugin.c_str(), (program_ + "/libBenchEchoService.so").c_str());
        std::ofstream(program_ + "/services.xml")
            << "<ServiceItemList type=\"List\" version=\"1.0\"><item type=\"ServiceItem\" version=\"1.0\">"
               "<name type=\"String\" version=\"1.0\">Echo</name>"
               "<type type=\"String\" version=\"1.0\">SingleSetting</type>"
               "<file type=\"String\" version=\"1.0\">BenchEchoService.dll</file>"
               "<paramList type=\"List\" version=\"1.0\"/></item></ServiceItemList>";
        context_.Initialize();
        provider_ = std::make_unique<LocalServicesProvider>(
            &context_, QStringList{"PipeRoot", "PipeID", "ServiceFileName"}, QStringList{"SP", "42", "services.xml"});
    }
    ~ProviderFixture() {
        provider_.reset();
        ::unsetenv(platform::kProgramDirVariable);
    }
    bool Start() { return provider_->Initialize(); }
    TransversalServicesProvider* Context() { return &context_; }

private:
    kyvtest::TempMachineRoot root_;
    std::string program_;
    TransversalServicesProvider context_;
    std::unique_ptr<LocalServicesProvider> provider_;
};

void Exchanges(benchmark::State& state, const std::string& name, const std::string& request);

void ProviderPostGet(benchmark::State& state) {
    ProviderFixture fixture;
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    QObject* plugin = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(plugin);
    QStringList keys{"PipeRoot", "PipeID", "SettingKey"};
    QStringList values{"SP", "42", "Bench"};
    std::unique_ptr<IBehaviorManager> behaviour(
        factory != nullptr ? factory->create(fixture.Context(), "singlesetting", keys, values) : nullptr);
    delete plugin;
    if (!fixture.Start() || behaviour == nullptr || !behaviour->Initialize()) {
        state.SkipWithError("provider or behaviour did not start");
        return;
    }
    const QString body = BodyOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        QString request = body;
        QString answer;
        if (!behaviour->Post(request) || !behaviour->Get(answer)) {
            state.SkipWithError("Post failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The same wire on the bare pipe: the server thread answers every request with 100 bytes.
bool WriteFrame(platform::PipeServer* server, platform::PipeClient* client, ServicesPipeFrame& frame) {
    size_t moved = 0;
    return server != nullptr ? server->Write(frame.Bytes(), ServicesPipeFrame::kSize, &moved, 10000)
                             : client->Write(frame.Bytes(), ServicesPipeFrame::kSize, &moved, 10000);
}
bool ReadFrame(platform::PipeServer* server, platform::PipeClient* client, ServicesPipeFrame& frame) {
    size_t moved = 0;
    return (server != nullptr ? server->Read(frame.Bytes(), ServicesPipeFrame::kSize, &moved, 10000)
                              : client->Read(frame.Bytes(), ServicesPipeFrame::kSize, &moved, 10000)) &&
           moved == ServicesPipeFrame::kSize;
}

// Sends message frame by frame (each echoed); the last echo is left to the caller (it carries the outcome).
bool SendFrames(platform::PipeServer* server, platform::PipeClient* client, const std::string& message, bool echoLast) {
    ServicesPipeFrame frame;
    frame.SetFrameCount(ServicesPipeFrame::FrameCountFor(static_cast<uint32_t>(message.size())));
    frame.SetTotalLength(static_cast<uint32_t>(message.size()));
    for (size_t offset = 0; offset < message.size(); offset += ServicesPipeFrame::kDataCapacity) {
        const size_t length = std::min<size_t>(ServicesPipeFrame::kDataCapacity, message.size() - offset);
        frame.SetSlice(reinterpret_cast<const uint8_t*>(message.data()) + offset, static_cast<uint32_t>(length));
        if (!WriteFrame(server, client, frame)) {
            return false;
        }
        if ((offset + length < message.size() || echoLast) && !ReadFrame(server, client, frame)) {
            return false;
        }
    }
    return true;
}

// Receives a message, echoing every frame but the last.
bool ReceiveFrames(platform::PipeServer* server, platform::PipeClient* client, ServicesPipeFrame& frame,
                   bool echoLast) {
    if (!ReadFrame(server, client, frame)) {
        return false;
    }
    const uint32_t count = frame.FrameCount();
    for (uint32_t index = 1; index < count || (echoLast && index == count); ++index) {
        frame.SetFlag(1);
        if (!WriteFrame(server, client, frame) || (index < count && !ReadFrame(server, client, frame))) {
            return false;
        }
    }
    return true;
}

void BarePipeExchange(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    const std::string name = "\\\\.\\pipe\\BenchBare";
    const std::string answer(100, 'a');
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread server([&] {
        // As the provider does, the next instance waits before the current one closes.
        auto pipe = platform::PipeServer::Create(name, platform::PipeServerOptions{});
        ready = true;
        while (!stop.load() && pipe) {
            if (!pipe->Connect(10000) && platform::GetLastError() != platform::kErrorPipeConnected) {
                continue;
            }
            auto next = platform::PipeServer::Create(name, platform::PipeServerOptions{});
            uint8_t type[4];
            size_t got = 0;
            ServicesPipeFrame frame;
            if (pipe->Read(type, 4, &got, 10000) && got == 4 && ReceiveFrames(pipe.get(), nullptr, frame, false)) {
                frame.SetFlag(1);
                if (WriteFrame(pipe.get(), nullptr, frame) && SendFrames(pipe.get(), nullptr, answer, true)) {
                    WriteFrame(pipe.get(), nullptr, frame); // the final frame
                }
            }
            pipe->Flush(1000);
            pipe->Close();
            pipe = std::move(next);
        }
    });
    const std::string request(static_cast<size_t>(state.range(0)), 'r');
    while (!ready.load()) {
        std::this_thread::yield();
    }
    Exchanges(state, name, request);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    stop = true;
    if (auto wake = platform::PipeClient::Open(name)) {
        // ends the server's wait for the next client
    }
    server.join();
}

// The provider's own cost: the same client against the provider, with a request it routes to the manager.
void ProviderExchange(benchmark::State& state) {
    ProviderFixture fixture;
    if (!fixture.Start()) {
        state.SkipWithError("provider did not start");
        return;
    }
    BehaviorHeaderMsg header("SingleSetting", {"SettingKey"}, {"Bench"});
    const QString text = serialization::WriteHeaderText(header) + BodyOf(static_cast<size_t>(state.range(0)));
    const QByteArray bytes = text.toUtf8();
    Exchanges(state, "\\\\.\\pipe\\SP42", std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

double ProcessCpuUs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void Exchanges(benchmark::State& state, const std::string& name, const std::string& request) {
    const double cpuBefore = ProcessCpuUs();
    for (auto _ : state) {
        std::unique_ptr<platform::PipeClient> client;
        for (int attempt = 0; attempt < 1000 && !client; ++attempt) {
            client = platform::PipeClient::Open(name);
        }
        if (!client) {
            state.SkipWithError("open failed");
            break;
        }
        client->SetReadMode(platform::PipeReadMode::Message);
        const int32_t type = 1;
        size_t moved = 0;
        ServicesPipeFrame frame;
        if (!client->Write(&type, 4, &moved) || !SendFrames(nullptr, client.get(), request, true) ||
            !ReceiveFrames(nullptr, client.get(), frame, true) || !ReadFrame(nullptr, client.get(), frame)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    // The CPU of every thread of the process (client, server, provider) an exchange: less bound to the
    // machine's load than the wall time.
    state.counters["process_cpu_us"] = benchmark::Counter(
        (ProcessCpuUs() - cpuBefore) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

BENCHMARK(ProviderPostGet)->Arg(100)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ProviderExchange)->Arg(100)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePipeExchange)->Arg(100)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The run table, with each run's process CPU an exchange kept beside its time.
class HostRunTable : public kyvbench::RunTable {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto cpu = run.counters.find("process_cpu_us");
            if (!run.error_occurred && cpu != run.counters.end()) {
                cpu_[run.benchmark_name()] = double(cpu->second);
            }
        }
        RunTable::ReportRuns(runs);
    }
    double MedianCpu(const std::string& name) const {
        auto it = cpu_.find(name + "_median");
        if (it == cpu_.end()) {
            it = cpu_.find(name);
        }
        return it != cpu_.end() ? it->second : 0.0;
    }

private:
    std::map<std::string, double> cpu_;
};

void PrintRatios(const HostRunTable& runs) {
    std::printf("\nRatios\n");
    for (const char* size : {"100", "1048576"}) {
        const std::string at = std::string("/") + size + "/real_time";
        std::printf(
            "  provider / bare exchange, %-7s bytes           %6.2f\n", size,
            kyvbench::Ratio(runs.MedianTime("ProviderExchange" + at), runs.MedianTime("BarePipeExchange" + at)));
        std::printf("  provider / bare exchange, %-7s bytes, CPU      %6.2f\n", size,
                    kyvbench::Ratio(runs.MedianCpu("ProviderExchange" + at), runs.MedianCpu("BarePipeExchange" + at)));
        std::printf("  behaviour Post+Get / provider exchange, %-7s %6.2f\n", size,
                    kyvbench::Ratio(runs.MedianTime("ProviderPostGet/" + std::string(size) + "/real_time"),
                                    runs.MedianTime("ProviderExchange" + at)));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the behaviours keep the calling thread's event loop running
    benchmark::Initialize(&argc, argv);
    HostRunTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    PrintRatios(table);
    benchmark::Shutdown();
    return 0;
}
