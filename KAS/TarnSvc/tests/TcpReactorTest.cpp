// The TCP server's connection reactor in this process, over a loopback listener of its own: the receive time-out
// ends a request whose client has paused, never one whose next piece has come and only waits for a thread; a
// request whose thread is held keeps no other client waiting while threads are left.
#include "TarnKeys.h"
#include "TarnTcpConnectionReactor.h"
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include "WaitUntil.h"
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReceiveTimeoutMs = 1000;
// Socket buffers of the answer's way, kept small: an answer of kHeldAnswerBytes fills them at once, and the
// serving thread then waits in its send for as long as the client does not read.
constexpr int kSmallBuffer = 4096;
constexpr size_t kHeldAnswerBytes = 256 * 1024;

const std::string kRequestStart = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")";

std::string EchoRequest(const std::string& data, const std::string& id) {
    return kRequestStart + data + R"("},"id":")" + id + "\"}";
}

std::string EchoAnswer(const std::string& data, const std::string& id) {
    return R"({"jsonrpc":"2.0","result":")" + data + R"(","id":")" + id + "\"}";
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly size bytes, or what came before the end of the connection or 10 s without a byte.
std::string Receive(int fd, size_t size) {
    std::string text;
    char buffer[65536];
    while (text.size() < size) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, size - text.size()), 0);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// True when the server ends the connection within 10 s (its end or a reset; no byte before it).
bool EndedByServer(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 10000) > 0 && ::recv(fd, &byte, 1, 0) <= 0;
}

// A reactor with the given number of serving threads over a loopback listener, and clients of it.
class LoopbackReactor {
public:
    explicit LoopbackReactor(size_t threads) {
        listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        // The accepted sockets take the listener's send buffer.
        ::setsockopt(listener_.Get(), SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ok_ = ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(listener_.Get(), 16) == 0 &&
              ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) == 0;
        port_ = ntohs(address.sin_port);
        const Tarn::ConfigList names = {Tarn::kKeyTcpReceiveTimeout};
        const Tarn::ConfigList values = {std::to_string(kReceiveTimeoutMs)};
        auto factory = std::make_unique<Tarn::TarnTcpServerConnectionSupervisorFactory>(nullptr, names, values,
                                                                                        [](uint32_t) { return true; });
        reactor_ = std::make_unique<Tarn::TarnTcpConnectionReactor>(listener_.Get(), std::move(factory), threads,
                                                                    std::chrono::seconds(60), 16);
        ok_ = ok_ && reactor_->Start();
    }
    ~LoopbackReactor() { reactor_.reset(); }

    bool Ok() const { return ok_; }
    Tarn::TarnTcpConnectionReactor& Reactor() { return *reactor_; }

    // A client connection; receiveBuffer > 0 sets its receive buffer first.
    platform::UniqueFd Connect(int receiveBuffer = 0) const {
        platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer > 0) {
            ::setsockopt(client.Get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            return platform::UniqueFd();
        }
        return client;
    }

private:
    platform::UniqueFd listener_;
    uint16_t port_ = 0;
    bool ok_ = false;
    std::unique_ptr<Tarn::TarnTcpConnectionReactor> reactor_;
};

// The only serving thread is held past the receive time-out (it sends an answer to a client that does not read).
// Meanwhile one client inside a request has sent its next piece, another has sent nothing more. Once the thread
// is free, the time-out ends the silent client only; the other gets its answer.
TEST(TarnTcpReactorTest, PieceWaitingWhileEveryThreadIsHeldOutlastsTheReceiveTimeout) {
    // The scene is set in well under the time-out; a machine that stalls longer than that meanwhile has the
    // scene set again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        LoopbackReactor server(1);
        ASSERT_TRUE(server.Ok());
        platform::UniqueFd waiting = server.Connect();
        platform::UniqueFd silent = server.Connect();
        platform::UniqueFd holder = server.Connect(kSmallBuffer);
        ASSERT_TRUE(waiting.Valid() && silent.Valid() && holder.Valid());

        // Both begin a request; the reactor has read both beginnings (and nothing waits in their sockets).
        const Clock::time_point begun = Clock::now();
        ASSERT_TRUE(SendAll(waiting.Get(), kRequestStart));
        ASSERT_TRUE(SendAll(silent.Get(), kRequestStart));
        ASSERT_TRUE(kyvtest::WaitUntil([&] { return server.Reactor().UnfinishedRequests() == 2; }, 10000));
        const Clock::time_point read = Clock::now();

        // The holder's answer fills the small buffers: its bytes arrive, the thread waits in its send.
        const std::string held(kHeldAnswerBytes, 'h');
        ASSERT_TRUE(SendAll(holder.Get(), EchoRequest(held, "h")));
        pollfd answering{holder.Get(), POLLIN, 0};
        ASSERT_EQ(1, ::poll(&answering, 1, 10000)) << "the holder's answer does not begin";

        // The next piece, sent before the time-out of the first could pass: it waits for the thread.
        ASSERT_TRUE(SendAll(waiting.Get(), "wait"));
        if (Clock::now() - begun >= std::chrono::milliseconds(kReceiveTimeoutMs)) {
            continue; // too slow to tell: the first piece's time-out may have passed before the next one came
        }
        // Past both deadlines (each at most the time-out after its read), with the thread still held.
        std::this_thread::sleep_until(read + std::chrono::milliseconds(kReceiveTimeoutMs + 200));
        EXPECT_EQ(EchoAnswer(held, "h"), Receive(holder.Get(), EchoAnswer(held, "h").size()));

        EXPECT_TRUE(EndedByServer(silent.Get())) << "a request paused past the time-out goes on";
        EXPECT_TRUE(SendAll(waiting.Get(), R"(ed"},"id":"w"})")) << "a request whose next piece waited was ended";
        EXPECT_EQ(EchoAnswer("waited", "w"), Receive(waiting.Get(), EchoAnswer("waited", "w").size()))
            << "a request whose next piece waited for a thread was not answered";
        return;
    }
    GTEST_SKIP() << "the machine never set the scene within the receive time-out";
}

// One thread is held in the answer to a client that does not read; every other client, whichever connections
// it came after or before, is answered meanwhile, over and over. Once the holder reads, its connection serves its
// next request as well; with four threads, and with two (one held, one left for every other client).
void HeldRequestKeepsNoOtherClientWaiting(size_t threads) {
    LoopbackReactor server(threads);
    ASSERT_TRUE(server.Ok());
    std::vector<platform::UniqueFd> before;
    // Fifteen connections in all: the reactor takes sixteen.
    for (int i = 0; i < 7; ++i) {
        before.push_back(server.Connect());
    }
    platform::UniqueFd holder = server.Connect(kSmallBuffer);
    ASSERT_TRUE(holder.Valid());
    std::vector<platform::UniqueFd> clients = std::move(before);
    for (int i = 0; i < 7; ++i) {
        clients.push_back(server.Connect());
    }
    for (const platform::UniqueFd& client : clients) {
        ASSERT_TRUE(client.Valid());
    }

    const std::string held(kHeldAnswerBytes, 'h');
    ASSERT_TRUE(SendAll(holder.Get(), EchoRequest(held, "h")));
    pollfd answering{holder.Get(), POLLIN, 0};
    ASSERT_EQ(1, ::poll(&answering, 1, 10000)) << "the holder's answer does not begin";

    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < clients.size(); ++i) {
            const std::string id = std::to_string(round) + "-" + std::to_string(i);
            ASSERT_TRUE(SendAll(clients[i].Get(), EchoRequest("p", id)));
            ASSERT_EQ(EchoAnswer("p", id), Receive(clients[i].Get(), EchoAnswer("p", id).size()))
                << "client " << i << " waited for the held request";
        }
    }
    EXPECT_EQ(EchoAnswer(held, "h"), Receive(holder.Get(), EchoAnswer(held, "h").size()));
    ASSERT_TRUE(SendAll(holder.Get(), EchoRequest("again", "h2")));
    EXPECT_EQ(EchoAnswer("again", "h2"), Receive(holder.Get(), EchoAnswer("again", "h2").size()));
    ASSERT_TRUE(SendAll(clients.front().Get(), EchoRequest("p", "last")));
    EXPECT_EQ(EchoAnswer("p", "last"), Receive(clients.front().Get(), EchoAnswer("p", "last").size()));
}

TEST(TarnTcpReactorTest, HeldRequestKeepsNoOtherClientWaiting) {
    for (const size_t threads : {size_t{4}, size_t{2}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        HeldRequestKeepsNoOtherClientWaiting(threads);
    }
}

} // namespace
