// The framework service's way for one "ECHO.Echo" request inside one thread: the connection supervisor reads
// the request from a socket pair, frames, parses and dispatches it, builds the answer and sends it; the other end
// of the pair writes the request and reads the answer. No thread hand-over and no wait for another process:
// what is left is the request's own work (the two sends and receives of a local socket included), the part of
// bench_tarn_echo's CPU a request that the service's code decides.
//
//   taskset -c 4 bench_tarn_request
#include "DataBufferManager.h"
#include "ServiceJsonRpcRequestSupervisor.h"
#include "TarnTcpServerConnectionSupervisor.h"
#include "TransversalContextProvider.h"

#include "platform/UniqueFd.h"

#include <benchmark/benchmark.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kRequest =
    R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hello, card printer"},"id":"1"})";
const std::string kAnswer = R"({"jsonrpc":"2.0","result":"hello, card printer","id":"1"})";

void BM_TarnRequestPath(benchmark::State& state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    platform::UniqueFd client(pair[1]);
    std::unique_ptr<Tarn::ITransversalContextProvider> registry = Tarn::TransversalContextProvider::Create();
    registry->Initialize();
    Tarn::TcpSessionConfig config;
    config.receiveBufferSize = 1024;
    config.receiveTimeoutMs = 5000;
    config.maxRequestSize = 16777216;
    Tarn::TarnTcpServerConnectionSupervisor connection(platform::UniqueFd(pair[0]), "127.0.0.1:1", true, registry.get(),
                                                       config);
    std::vector<char> scratch(config.receiveBufferSize);
    std::string answer(4096, '\0');
    for (auto _ : state) {
        if (::send(client.Get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(kRequest.size()) ||
            connection.ReadAvailable(scratch.data(), 64) !=
                Tarn::TarnTcpServerConnectionSupervisor::ReadOutcome::kComplete ||
            !connection.ServeRequest()) {
            state.SkipWithError("the request was not served");
            break;
        }
        const ssize_t got = ::recv(client.Get(), &answer[0], answer.size(), 0);
        if (got != static_cast<ssize_t>(kAnswer.size()) || answer.compare(0, kAnswer.size(), kAnswer) != 0) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnRequestPath);

// The same request framed, parsed, dispatched and answered with no socket at all: the service's code alone.
void BM_TarnRequestWithoutSockets(benchmark::State& state) {
    std::unique_ptr<Tarn::ITransversalContextProvider> registry = Tarn::TransversalContextProvider::Create();
    registry->Initialize();
    for (auto _ : state) {
        Tarn::DataBufferManager buffer;
        buffer.Append(kRequest.data(), kRequest.size());
        Tarn::ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry.get());
        std::string answer;
        if (!supervisor.IsRequestTypeValid() || !supervisor.IsRequestComplete() ||
            (supervisor.ProcessRequest(answer), answer != kAnswer)) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnRequestWithoutSockets);

} // namespace

BENCHMARK_MAIN();
