// The service plug-in's printer connections against the printer emulator, with the centre service running
// in the console, beside the same traffic straight through portmem:
//   QuillonCommandRoundTrip   "quillon": an "Echo" command written and its reply read through the centre's
//                             broker pipe (two requests, each on its own connection) in an open session
//   KyvSdkCommandRoundTrip    "kyvsdk": the same command through the device manager library, session claimed
//   PortmemCommandRoundTrip   the same command and its reply on one portmem link
//   FloorCommandRoundTrip     what the broker's round trip cannot do without: 2 bare connections (platform
//                             pipe connect, flow number, one record answered by a server thread of this
//                             process) and 3 portmem exchanges (the session's two status readings and the
//                             command) on the same printer
//   ProtocolFloorRoundTrip    the same with what the SDK flow itself exchanges: the write's request and its
//                             answer on the first connection; on the second, the read's request and the piece
//                             it is answered with, then the client's acknowledgement and the read's final
//                             record; and the broker's own printer calls (a status reading before the command
//                             is written, another before its reply is read)
//   ServerProcessFloorRoundTrip  the protocol floor's records and printer calls with its bare server in a
//                             process of its own, as the centre is: the bare server makes the broker's printer
//                             calls before it answers the first record of each connection, so that the
//                             process hand-offs are the broker's (client, server, printer)
//   QuillonWrite1MiB          1 MiB written through the broker (chunks of 1024) and a short reply read
//   KyvSdkWrite1MiB           the same through the device manager library
//   PortmemWrite1MiB          the same 1 MiB and reply on one portmem link
// After the table: the broker's round trip beside the floor and portmem, and the 1 MiB paths beside portmem's
// MB/s. The centre's status reader spaces its readings by "SRMMTVP" (100 ms shipped): the run sets it to
// PROPERTIES_SDK_SRMMTVP ms (0 when unset), so that the pacing does not hide the rest. Each run makes its own
// machine root, emulated printer and centre service.
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "PipeRecordExchange.h"
#include "PortmemExchange.h"
#include "RunTable.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include "ChildProcess.h"
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"
#include "platform/Registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kEcho = "\x1b"
                          "Echo;benchmark\r";
constexpr size_t kBulkBytes = 1 << 20;
centretest::EmulatedPrinter* g_printer = nullptr;

std::u16string PrinterName() {
    return std::u16string(u"Bench Properties Duvo");
}

// Bytes outside any command (the printer skips them without an answer), then a short command whose answer
// ends the exchange: 1 MiB in all.
std::string BulkCommand() {
    const std::string tail = "\x1b"
                             "Echo;done\r";
    return std::string(kBulkBytes - tail.size(), 'x') + tail;
}

void CommandLoop(benchmark::State& state, const char16_t* key, const std::string& command, size_t capacity) {
    std::unique_ptr<coreservices::IDeviceCommunicationManager> connection(
        coreservices::CreateDeviceCommunicationManager(nullptr, key));
    connection->Initialize();
    bool opened = false;
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        opened = connection->Open(PrinterName().c_str(), nullptr, 1);
        if (!opened) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    if (!opened) {
        state.SkipWithError("Open failed");
        return;
    }
    std::vector<char> answer(capacity);
    for (auto _ : state) {
        int length = 0;
        if (!connection->SendCommand(command.data(), static_cast<int>(command.size()), answer.data(),
                                     static_cast<int>(answer.size()), &length)) {
            state.SkipWithError("SendCommand failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * command.size()));
    connection->Close();
}

void QuillonCommandRoundTrip(benchmark::State& state) {
    CommandLoop(state, u"quillon", kEcho, 1024);
}
void KyvSdkCommandRoundTrip(benchmark::State& state) {
    CommandLoop(state, u"kyvsdk", kEcho, 1024);
}
void PortmemCommandRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_printer->Address(), kEcho);
}
// The printer calls of each floor: the 3 exchanges first estimated (the command written and its reply read,
// three times), or the broker's own (a status reading and the command written, then a status reading and the
// reply read).
enum class FloorPrinterCalls { kThreeExchanges, kBrokers };

bool FloorPrinterExchanges(TombleHandle handle, FloorPrinterCalls calls, bool writeHalf) {
    char reply[512];
    char status[4096];
    uint32_t replyLength = 0;
    uint32_t statusLength = 0;
    const auto write = [&] {
        return WriteTombleExEx(handle, kEcho.data(), static_cast<uint32_t>(kEcho.size()), 5000, nullptr, 0) != 0;
    };
    const auto read = [&] {
        return ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 5000,
                              nullptr, 0) != 0;
    };
    if (calls == FloorPrinterCalls::kBrokers) {
        return ReadStatusExEx(handle, status, sizeof status, &statusLength, 5000, nullptr, 0) &&
               (writeHalf ? write() : read());
    }
    // The three exchanges all go before the first connection.
    bool ok = true;
    for (int exchange = 0; ok && writeHalf && exchange < 3; ++exchange) {
        ok = write() && read();
    }
    return ok;
}

// A bare connection server and a portmem link to the printer, and each iteration's exchange(handle, pipe name).
template <typename Exchange> void BareRigLoop(benchmark::State& state, Exchange exchange) {
    const std::string pipe = "\\\\.\\pipe\\BenchPropertiesBareConnection";
    BareConnectionServer server(pipe);
    const TombleHandle handle = OpenTombleEx1(g_printer->Address().c_str());
    if (!server.Serving() || handle == 0) {
        state.SkipWithError("no pipe server or no portmem link");
        if (handle != 0) {
            CloseTomble(handle);
        }
        return;
    }
    for (auto _ : state) {
        if (!exchange(handle, pipe)) {
            state.SkipWithError("floor exchange failed");
            break;
        }
    }
    CloseTomble(handle);
}

// Two bare connections of writeRecords and readRecords record exchanges, each after its printer calls.
void FloorLoop(benchmark::State& state, int writeRecords, int readRecords, FloorPrinterCalls calls) {
    BareRigLoop(state, [&](TombleHandle handle, const std::string& pipe) {
        return FloorPrinterExchanges(handle, calls, true) && BareConnectionExchange(pipe, writeRecords) &&
               FloorPrinterExchanges(handle, calls, false) && BareConnectionExchange(pipe, readRecords);
    });
    state.SetItemsProcessed(state.iterations());
}
void FloorCommandRoundTrip(benchmark::State& state) {
    FloorLoop(state, 1, 1, FloorPrinterCalls::kThreeExchanges);
}
void ProtocolFloorRoundTrip(benchmark::State& state) {
    FloorLoop(state, 1, 2, FloorPrinterCalls::kBrokers);
}
constexpr char kBareBrokerMode[] = "--bare-broker";
const std::string kBareBrokerPipe = "\\\\.\\pipe\\BenchPropertiesBareBroker";
constexpr uint8_t kWriteHalf = 'W';

// The bare server of ServerProcessFloorRoundTrip, run as this program with kBareBrokerMode: one listener
// already waiting for the next client (the next instance made as soon as a client is connected), the flow
// number, then each record answered with itself until the client closes; before the answer to the first record
// of a connection, the broker's printer calls of that half (the record's first byte tells which). Ends when
// killed.
int RunBareBroker(const std::string& pipe, const std::string& printer) {
    const TombleHandle handle = OpenTombleEx1(printer.c_str());
    if (handle == 0) {
        return 1;
    }
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Message;
    options.readMode = platform::PipeReadMode::Message;
    std::vector<uint8_t> record(kPipeRecordSize);
    std::unique_ptr<platform::PipeServer> current = platform::PipeServer::Create(pipe, options);
    while (current) {
        if (!current->Connect(platform::kInfinite) && platform::GetLastError() != platform::kErrorPipeConnected) {
            break;
        }
        std::unique_ptr<platform::PipeServer> next = platform::PipeServer::Create(pipe, options);
        size_t got = 0;
        bool first = true;
        if (current->Read(record.data(), 4, &got, 5000)) {
            while (current->Read(record.data(), record.size(), &got, 5000) && got == record.size() &&
                   (!first || FloorPrinterExchanges(handle, FloorPrinterCalls::kBrokers, record[0] == kWriteHalf)) &&
                   current->Write(record.data(), record.size(), nullptr, 5000)) {
                first = false;
            }
        }
        current = std::move(next);
    }
    CloseTomble(handle);
    return 0;
}

// One connection to the bare broker: flow number 2, then `records` records (the first one's first byte naming
// the half) each written and its answer read.
bool BareBrokerExchange(uint8_t half, int records) {
    return BareConnectionExchange(kBareBrokerPipe, records, half);
}

void ServerProcessFloorRoundTrip(benchmark::State& state) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        state.SkipWithError("no path of this program");
        return;
    }
    self[length] = 0;
    kyvtest::ChildProcess server(self, {kBareBrokerMode, kBareBrokerPipe, g_printer->Address()});
    bool listening = false;
    for (int attempt = 0; attempt < 100 && !listening && server.Running(); ++attempt) {
        listening = platform::WaitNamedPipe(kBareBrokerPipe, 100);
        if (!listening) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!listening) {
        state.SkipWithError("the bare broker does not listen");
        return;
    }
    for (auto _ : state) {
        if (!BareBrokerExchange(kWriteHalf, 1) || !BareBrokerExchange('R', 2)) {
            state.SkipWithError("bare broker exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void QuillonWrite1MiB(benchmark::State& state) {
    CommandLoop(state, u"quillon", BulkCommand(), 1024);
}
void KyvSdkWrite1MiB(benchmark::State& state) {
    CommandLoop(state, u"kyvsdk", BulkCommand(), 1024);
}
void PortmemWrite1MiB(benchmark::State& state) {
    PortmemExchangeLoop(state, g_printer->Address(), BulkCommand());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
}

// The chain comes before the printer write: the broker writes the whole command only once its last piece is in.
void FloorWrite1MiB(benchmark::State& state) {
    const std::string bulk = BulkCommand();
    const int records = static_cast<int>(kBulkBytes / centrepipes::kSdkChunkCapacity);
    BareRigLoop(state, [&](TombleHandle handle, const std::string& pipe) {
        char reply[512];
        char status[4096];
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        return BareConnectionExchange(pipe, records) &&
               WriteTombleExEx(handle, bulk.data(), static_cast<uint32_t>(bulk.size()), 5000, nullptr, 0) &&
               ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 5000,
                              nullptr, 0);
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
}

void PrintRatios(const kyvbench::RunTable& runs) {
    const double quillon = runs.MedianTime("QuillonCommandRoundTrip/real_time");
    const double floor = runs.MedianTime("FloorCommandRoundTrip/real_time");
    const double portmemMBs = runs.MedianBytesPerSecond("PortmemWrite1MiB/iterations:5/real_time");
    const double quillonMBs = runs.MedianBytesPerSecond("QuillonWrite1MiB/iterations:5/real_time");
    const double records = static_cast<double>(kBulkBytes / centrepipes::kSdkChunkCapacity);
    std::printf("\nRatios (SRMMTVP %s ms)\n",
                std::getenv("PROPERTIES_SDK_SRMMTVP") != nullptr ? std::getenv("PROPERTIES_SDK_SRMMTVP") : "0");
    std::printf("  quillon round trip / floor             %6.2f\n", kyvbench::Ratio(quillon, floor));
    std::printf("  quillon round trip / protocol floor    %6.2f\n",
                kyvbench::Ratio(quillon, runs.MedianTime("ProtocolFloorRoundTrip/real_time")));
    std::printf("  quillon round trip / server process floor %4.2f\n",
                kyvbench::Ratio(quillon, runs.MedianTime("ServerProcessFloorRoundTrip/real_time")));
    std::printf("  quillon round trip / portmem exchange  %6.2f\n",
                kyvbench::Ratio(quillon, runs.MedianTime("PortmemCommandRoundTrip/real_time")));
    std::printf("  quillon 1 MiB / portmem 1 MiB (MB/s)   %5.1f%%\n", 100.0 * kyvbench::Ratio(quillonMBs, portmemMBs));
    std::printf("  quillon 1 MiB / 1 MiB floor (MB/s)     %5.1f%%\n",
                100.0 *
                    kyvbench::Ratio(quillonMBs, runs.MedianBytesPerSecond("FloorWrite1MiB/iterations:5/real_time")));
    std::printf("  kyvsdk 1 MiB / portmem 1 MiB (MB/s)    %5.1f%%\n",
                100.0 *
                    kyvbench::Ratio(runs.MedianBytesPerSecond("KyvSdkWrite1MiB/iterations:5/real_time"), portmemMBs));
    if (quillonMBs > 0 && portmemMBs > 0) {
        std::printf("  quillon us a 1 KiB record %.1f, portmem us a KiB %.1f\n",
                    1e6 * kBulkBytes / quillonMBs / records, 1e6 * kBulkBytes / portmemMBs / records);
    }
}

} // namespace

BENCHMARK(QuillonCommandRoundTrip)->UseRealTime();
BENCHMARK(KyvSdkCommandRoundTrip)->UseRealTime();
BENCHMARK(PortmemCommandRoundTrip)->UseRealTime();
BENCHMARK(FloorCommandRoundTrip)->UseRealTime();
BENCHMARK(ProtocolFloorRoundTrip)->UseRealTime();
BENCHMARK(ServerProcessFloorRoundTrip)->UseRealTime();
BENCHMARK(QuillonWrite1MiB)->UseRealTime()->Iterations(5);
BENCHMARK(KyvSdkWrite1MiB)->UseRealTime()->Iterations(5);
BENCHMARK(PortmemWrite1MiB)->UseRealTime()->Iterations(5);
BENCHMARK(FloorWrite1MiB)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kBareBrokerMode) {
        return RunBareBroker(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    kyvtest::TempMachineRoot root;
    if (!platform::PrepareMachineRoot()) {
        std::fprintf(stderr, "machine root cannot be prepared\n");
        return 1;
    }
    centretest::EmulatedPrinter printer("Bench Properties Duvo");
    if (!printer.Ok()) {
        std::fprintf(stderr, "printer: %s\n", printer.Error().c_str());
        return 1;
    }
    g_printer = &printer;
    const char* pause = std::getenv("PROPERTIES_SDK_SRMMTVP");
    platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\Kyvern Duvo Printer\\KyvQLS",
                                 "SRMMTVP", pause != nullptr ? static_cast<uint32_t>(std::atoi(pause)) : 0);
    centretest::CentreService centre;
    if (!centre.Start() || centre.WaitForSupervision(printer.Name(), 30000).empty()) {
        std::fprintf(stderr, "the centre service does not supervise the printer\n");
        return 1;
    }
    kyvbench::RunTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    PrintRatios(table);
    benchmark::Shutdown();
    centre.Stop();
    return 0;
}
