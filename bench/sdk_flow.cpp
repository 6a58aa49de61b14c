// The SDK flow of a printer's broker pipe against the printer emulator, beside the same traffic straight
// through portmem:
//   SdkCheckService          one action-8 request (connection, flow number, record, answer): the broker's
//                            own round trip, no printer traffic
//   SdkCommandRoundTrip      an "Echo" command written (action 4) and its reply read (action 3) in an open
//                            session: two requests, each on its own connection
//   PortmemCommandRoundTrip  the same command and reply on one portmem link
//   SdkWriteChain1MiB        1 MiB written as a chain of 1024 records (one acknowledgement per record)
//   PortmemWrite1MiB         the same 1 MiB in one portmem write
//   PipeConnectionExchange   the floor of one broker request on the platform pipe: a connection, the flow
//                            number and one record answered by a bare server thread of this process
// After the table: SdkCheckService / PipeConnectionExchange (what the broker adds to a connection),
// SdkCommandRoundTrip / PortmemCommandRoundTrip and SdkWriteChain1MiB / PortmemWrite1MiB (as throughput).
// The session manager reads the printer's status before each write and read of a session, spaced by the
// status reader's pause (SRMMTVP, 100 ms by default): SdkCommandRoundTrip is bound by two such pauses.
// SDK_FLOW_SRMMTVP=n runs with a pause of n ms instead.
// The broker runs in this process (real pipe listener, flows, session manager and status reader; a status
// manager that offers the printer); the emulator and the spooler printer live in a private machine root
// made for the run.
#include "InProcessBroker.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "PipeRecordExchange.h"
#include "PortmemExchange.h"
#include "RunTable.h"
#include "portmem.h"

#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"
#include "centrepipes/PipeNames.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPrinter = "Bench Duvo";
constexpr const char* kPrinterId = "00112233445566778899AABBCCDDEEFF00112233";
const std::string kPipe = std::string(centrepipes::kExtComPipePrefix) + kPrinterId;
const std::string kCommand = std::string("\x1b") + "Echo;benchmark\r";
constexpr size_t kChainBytes = 1 << 20;

kyvemu::EmulatorProcess* g_emulator = nullptr;

// The status reader's pause for this run: SDK_FLOW_SRMMTVP, or its default.
std::optional<int> Pause() {
    if (const char* pause = std::getenv("SDK_FLOW_SRMMTVP")) {
        return std::atoi(pause);
    }
    return std::nullopt;
}

// Connects as a client of the broker would: a busy pipe (no instance waiting yet) is waited for, and an absent
// one (the next instance not made yet) is tried again after a short pause, for up to 10 s in all.
std::unique_ptr<platform::PipeClient> Connect() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        uint32_t error = 0;
        auto client = platform::PipeClient::Open(kPipe, 2000, &error);
        if (client) {
            client->SetReadMode(platform::PipeReadMode::Message);
            const uint8_t flow[4] = {2, 0, 0, 0};
            size_t moved = 0;
            if (client->Write(flow, 4, &moved, 2000)) {
                return client;
            }
            return nullptr;
        }
        if (error == platform::kErrorPipeBusy) {
            platform::WaitNamedPipe(kPipe, 2000);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return nullptr;
}

bool Send(platform::PipeClient* client, const centrepipes::SDKComMessage& message) {
    uint8_t bytes[quillon::kSdkMessageSize];
    message.Encode(bytes);
    size_t moved = 0;
    return client->Write(bytes, sizeof bytes, &moved, 5000) && moved == sizeof bytes;
}

bool Receive(platform::PipeClient* client, centrepipes::SDKComMessage* message) {
    uint8_t bytes[quillon::kSdkMessageSize];
    size_t moved = 0;
    if (!client->Read(bytes, sizeof bytes, &moved, 10000) || moved != sizeof bytes) {
        return false;
    }
    *message = centrepipes::SDKComMessage::Decode(bytes);
    return true;
}

centrepipes::SDKComMessage Request(int32_t action, int32_t session) {
    centrepipes::SDKComMessage m;
    m.action = action;
    m.session = session;
    m.timeout = 5000;
    m.withSession = 1;
    return m;
}

bool Exchange(const centrepipes::SDKComMessage& request, centrepipes::SDKComMessage* answer) {
    auto client = Connect();
    return client && Send(client.get(), request) && Receive(client.get(), answer);
}

int32_t OpenSession() {
    centrepipes::SDKComMessage answer;
    return Exchange(Request(quillon::kSdkActionOpenSession, -1), &answer) && answer.result == 1 ? answer.session : -1;
}

void CloseSession(int32_t session) {
    centrepipes::SDKComMessage answer;
    Exchange(Request(quillon::kSdkActionCloseSession, session), &answer);
}

void SdkCheckService(benchmark::State& state) {
    for (auto _ : state) {
        centrepipes::SDKComMessage answer;
        if (!Exchange(Request(quillon::kSdkActionCheckService, -1), &answer) || answer.result != 1) {
            state.SkipWithError("check service failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SdkCheckService)->UseRealTime();

void SdkCommandRoundTrip(benchmark::State& state) {
    const int32_t session = OpenSession();
    if (session < 0) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        centrepipes::SDKComMessage write = Request(quillon::kSdkActionWrite, session);
        std::copy(kCommand.begin(), kCommand.end(), write.data.begin());
        write.chunkSize = write.totalSize = static_cast<int32_t>(kCommand.size());
        write.chunkCount = 1;
        centrepipes::SDKComMessage answer;
        if (!Exchange(write, &answer) || answer.result != 1) {
            state.SkipWithError("write failed");
            break;
        }
        centrepipes::SDKComMessage read = Request(quillon::kSdkActionRead, session);
        read.totalSize = 256;
        auto client = Connect();
        centrepipes::SDKComMessage piece;
        if (!client || !Send(client.get(), read) || !Receive(client.get(), &piece) || piece.result != 1) {
            state.SkipWithError("read failed");
            break;
        }
        // Acknowledge each piece, then take the final record.
        for (int32_t i = 1; i < piece.chunkCount; ++i) {
            Send(client.get(), piece);
            Receive(client.get(), &piece);
        }
        if (piece.chunkCount > 0 && (!Send(client.get(), piece) || !Receive(client.get(), &answer))) {
            state.SkipWithError("read chain failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    CloseSession(session);
}
BENCHMARK(SdkCommandRoundTrip)->UseRealTime();

void PortmemCommandRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_emulator->Address(), kCommand);
}
BENCHMARK(PortmemCommandRoundTrip)->UseRealTime();

// Bytes outside any command: the printer skips them without an answer.
const std::vector<uint8_t>& ChainData() {
    static const std::vector<uint8_t> data(kChainBytes, 'x');
    return data;
}

void SdkWriteChain1MiB(benchmark::State& state) {
    const int32_t session = OpenSession();
    if (session < 0) {
        state.SkipWithError("no session");
        return;
    }
    const std::vector<uint8_t>& data = ChainData();
    const int32_t pieces = static_cast<int32_t>(kChainBytes / quillon::kSdkChunkCapacity);
    for (auto _ : state) {
        auto client = Connect();
        centrepipes::SDKComMessage record = Request(quillon::kSdkActionWrite, session);
        record.totalSize = static_cast<int32_t>(kChainBytes);
        record.chunkCount = pieces;
        record.timeout = 30000;
        bool ok = client != nullptr;
        for (int32_t i = 0; ok && i < pieces; ++i) {
            std::copy(data.begin() + i * 1024, data.begin() + (i + 1) * 1024, record.data.begin());
            record.chunkSize = 1024;
            ok = Send(client.get(), record) && Receive(client.get(), &record);
        }
        if (!ok || record.result != 1) {
            state.SkipWithError("write chain failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kChainBytes));
    CloseSession(session);
}
BENCHMARK(SdkWriteChain1MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void PortmemWrite1MiB(benchmark::State& state) {
    const TombleHandle handle = OpenTombleEx1(g_emulator->Address().c_str());
    if (handle == 0) {
        state.SkipWithError("OpenTombleEx1 failed");
        return;
    }
    const std::vector<uint8_t>& data = ChainData();
    for (auto _ : state) {
        if (!WriteTombleExEx(handle, reinterpret_cast<const char*>(data.data()), data.size(), 30000, nullptr, 0)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kChainBytes));
    CloseTomble(handle);
}
BENCHMARK(PortmemWrite1MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void PipeConnectionExchange(benchmark::State& state) {
    const std::string name = "\\\\.\\pipe\\BenchBareConnection";
    BareConnectionServer server(name);
    if (!server.Serving()) {
        state.SkipWithError("no pipe server");
        return;
    }
    const centrepipes::SDKComMessage request = Request(quillon::kSdkActionCheckService, -1);
    for (auto _ : state) {
        uint32_t error = 0;
        auto client = platform::PipeClient::Open(name, 2000, &error);
        centrepipes::SDKComMessage answer;
        const uint8_t flow[4] = {2, 0, 0, 0};
        size_t moved = 0;
        if (!client || !client->SetReadMode(platform::PipeReadMode::Message) || !client->Write(flow, 4, &moved, 2000) ||
            !Send(client.get(), request) || !Receive(client.get(), &answer)) {
            state.SkipWithError("bare exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PipeConnectionExchange)->UseRealTime();

void PrintRatios(const kyvbench::RunTable& runs) {
    std::printf("\nRatios (SRMMTVP %s ms)\n",
                std::getenv("SDK_FLOW_SRMMTVP") != nullptr ? std::getenv("SDK_FLOW_SRMMTVP") : "100 (default)");
    std::printf("  check service / bare pipe connection   %6.2f\n",
                kyvbench::Ratio(runs.Time("SdkCheckService/real_time"), runs.Time("PipeConnectionExchange/real_time")));
    std::printf(
        "  SDK round trip / portmem round trip    %6.2f\n",
        kyvbench::Ratio(runs.Time("SdkCommandRoundTrip/real_time"), runs.Time("PortmemCommandRoundTrip/real_time")));
    std::printf("  SDK write chain / portmem write        %5.1f%%\n",
                100.0 * kyvbench::Ratio(runs.BytesPerSecond("SdkWriteChain1MiB/real_time"),
                                        runs.BytesPerSecond("PortmemWrite1MiB/real_time")));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    g_emulator = &emulator;
    if (!kyvbench::RegisterBenchPrinters(emulator.Address(), {{kPrinter, kPrinterId}})) {
        std::fprintf(stderr, "spooler refused the printer\n");
        return 1;
    }
    kyvbench::InProcessBroker broker(kPrinter, kPrinterId, Pause());
    if (!broker.Start(kPipe)) {
        std::fprintf(stderr, "%s\n", broker.error().c_str());
        return 1;
    }
    kyvbench::RunTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    PrintRatios(table);
    benchmark::Shutdown();
    return 0;
}
