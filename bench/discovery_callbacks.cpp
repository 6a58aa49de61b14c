// 200 printers calling back at once, each with one description, on loopback.
//   BM_CallBacks/discovery:1   the discovery tool's call-back server (one receive, judged, one printer line
//                              each under the output lock); one iteration ends when the last line is formed
//   BM_CallBacks/discovery:0   a bare server on the same machine in the same run: one thread that accepts and
//                              reads once per connection
// Counters: lines (whole printer lines formed per iteration, should be 200) and the time to the last one.
#include "KyvernEthernetExplorer.h"
#include "KyvernServerConnectionFactory.h"
#include "PrinterLine.h"

#include <Poco/AutoPtr.h>
#include <Poco/Logger.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/NullChannel.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPrinters = 200;

const unsigned char kDescription[] = {0x02, 0x00, 0x02, 0x02, 0x00, 0x07, 0x04, 0x41, 0x42, 0x43,
                                      0x00, 0x03, 0x31, 0x32, 0x00, 0x03, 0x68, 0x6E, 0x00, 0x04,
                                      0xC0, 0xA8, 0x01, 0x0A, 0x01, 0x01, 0x01, 0x05};
const std::string kLine = "###> VERSION:2|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:1|OEM:5";

struct Tally {
    std::mutex mutex;
    std::condition_variable done;
    int lines = 0;
    int whole = 0;

    void Add(bool isWhole) {
        std::lock_guard<std::mutex> lock(mutex);
        ++lines;
        whole += isWhole ? 1 : 0;
        done.notify_all();
    }
    // False when fewer than n lines came within 10 s (connections turned away).
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(10), [&] { return lines >= n; });
    }
};

void CallBack(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        (void)!::send(fd, kDescription, sizeof kDescription, MSG_NOSIGNAL);
        char byte;
        (void)!::recv(fd, &byte, 1, 0); // until the server closes
    }
    ::close(fd);
}

void BM_CallBacks(benchmark::State& state) {
    Poco::Logger::root().setChannel(Poco::AutoPtr<Poco::Channel>(new Poco::NullChannel));
    const bool discovery = state.range(0) == 1;
    Tally tally;
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 256);
    const uint16_t port = socket.address().port();
    std::unique_ptr<Poco::Net::TCPServer> server;
    std::thread bare;
    std::atomic<bool> stopping{false};
    if (discovery) {
        auto handler = [&tally](kyvdiscovery::EthernetPrinterDescriptor* d) {
            tally.Add(kyvdiscovery::PrinterLine(*d) == kLine);
            delete d;
        };
        server.reset(new Poco::Net::TCPServer(new kyvdiscovery::KyvernServerConnectionFactory(handler), socket,
                                              kyvdiscovery::KyvernEthernetExplorer::ServerParams()));
        server->start();
    } else {
        bare = std::thread([&] {
            for (;;) {
                const int fd = ::accept(socket.impl()->sockfd(), nullptr, nullptr);
                if (fd < 0 || stopping) {
                    if (fd >= 0) {
                        ::close(fd);
                    }
                    return;
                }
                unsigned char buffer[512];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                ::close(fd);
                tally.Add(n == static_cast<ssize_t>(sizeof kDescription));
            }
        });
    }
    int target = 0;
    for (auto _ : state) {
        target += kPrinters;
        std::vector<std::thread> printers;
        for (int i = 0; i < kPrinters; ++i) {
            printers.emplace_back(CallBack, port);
        }
        const bool all = tally.WaitFor(target);
        for (std::thread& t : printers) {
            t.join();
        }
        if (!all) {
            state.SkipWithError("call-backs were lost");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(tally.whole) / static_cast<double>(state.iterations());
    if (server) {
        server->stop();
    } else {
        stopping = true;
        CallBack(port); // wakes the accept
        bare.join();
    }
}
BENCHMARK(BM_CallBacks)->ArgName("discovery")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
