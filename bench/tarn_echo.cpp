// links: tarnconsolesupport kyvplatform_pipes kyvplatform_events kyvplatform_core
// The framework service answering "ECHO.Echo" over TCP and over its pipe, one connection per benchmark thread,
// beside a bare loopback TCP echo of the same bytes (the floor the transport sets). Time per iteration is
// the round-trip latency; items per second the requests answered per second (real time, all threads).
// TarnSvc runs in console mode with a private machine root and program folder.
#include "ConsoleTarnSvc.h"

#include "platform/NamedPipe.h"

#include "TempMachineRoot.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kRequest = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hello, card printer"},"id":"1"})";
const std::string kAnswer = R"({"jsonrpc":"2.0","result":"hello, card printer","id":"1"})";

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

int ConnectTcp(int port) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            return fd;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the server is still starting
    }
    throw std::runtime_error("cannot connect");
}

// Sends bytes and reads exactly `expected` bytes back; false on any failure.
bool RoundTrip(int fd, const std::string& bytes, size_t expected, std::string& buffer) {
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        return false;
    }
    buffer.resize(expected);
    size_t got = 0;
    while (got < expected) {
        ssize_t n = ::recv(fd, &buffer[got], expected - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// One TarnSvc for the whole run.
class TarnFixture {
public:
    static TarnFixture& Get() {
        static TarnFixture fixture;
        return fixture;
    }
    int Port() const { return port_; }
    const std::string& PipeName() const { return pipeName_; }

private:
    TarnFixture() : port_(FreePort()), pipeName_("\\\\.\\pipe\\TarnBench" + std::to_string(::getpid())) {
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>(
            "tarnbench.",
            tarnconsole::Settings{{"TarnServerManager.serveraddress", "TarnBench" + std::to_string(::getpid())},
                                  {"TarnServerManager.port", std::to_string(port_)},
                                  {"TarnServerManager.enabletcpatstart", "true"}});
        ::close(ConnectTcp(port_)); // wait until it listens
    }

    kyvtest::TempMachineRoot root_;
    int port_;
    std::string pipeName_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
};

void BM_TarnEchoTcp(benchmark::State& state) {
    const int fd = ConnectTcp(TarnFixture::Get().Port());
    std::string buffer;
    for (auto _ : state) {
        if (!RoundTrip(fd, kRequest, kAnswer.size(), buffer) || buffer != kAnswer) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnEchoTcp)->UseRealTime()->Threads(1)->Threads(8);

void BM_TarnEchoPipe(benchmark::State& state) {
    const std::string& name = TarnFixture::Get().PipeName();
    std::unique_ptr<platform::PipeClient> client = tarnconsole::OpenMessagePipe(name, 100);
    if (!client) {
        state.SkipWithError("cannot open the pipe");
        return;
    }
    std::vector<char> answer(4096);
    for (auto _ : state) {
        size_t got = 0;
        if (!client->Transact(kRequest.data(), kRequest.size(), answer.data(), answer.size(), &got, 5000) ||
            std::string(answer.data(), got) != kAnswer) {
            static std::string why;
            why = "wrong answer: error " + std::to_string(platform::GetLastError()) + " after " +
                  std::to_string(state.iterations()) + ": " + std::string(answer.data(), got);
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnEchoPipe)->UseRealTime()->Threads(1)->Threads(8);

// The bare transport: a thread per connection that sends the request's bytes straight back.
class BareEchoServer {
public:
    static BareEchoServer& Get() {
        static BareEchoServer server;
        return server;
    }
    int Port() const { return port_; }

private:
    BareEchoServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listen_, 64);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    return;
                }
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                workers_.emplace_back([fd] {
                    char buffer[4096];
                    ssize_t n;
                    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
                        if (::send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                            break;
                        }
                    }
                    ::close(fd);
                });
            }
        });
    }
    ~BareEchoServer() {
        ::shutdown(listen_, SHUT_RDWR);
        acceptor_.join();
        ::close(listen_);
        for (auto& worker : workers_) {
            worker.join(); // each ends when its client closed
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

void BM_BareTcpEcho(benchmark::State& state) {
    const int fd = ConnectTcp(BareEchoServer::Get().Port());
    std::string buffer;
    for (auto _ : state) {
        if (!RoundTrip(fd, kRequest, kRequest.size(), buffer)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTcpEcho)->UseRealTime()->Threads(1)->Threads(8);

} // namespace

BENCHMARK_MAIN();
