// Who the TCP port serves. A loopback client is judged by the user that holds its socket, asked of the kernel or
// found in the system's TCP tables: root, the service's own user and the members of the group "kyvern" are served,
// anyone else gets the access-denied error in answer to its request; a client of another machine only when the
// configuration allows it.
//
// The program test runs a client as user 65534 without groups and needs root to do so (skipped otherwise). The
// in-process tests show the same refusal without root: they put their own group rule in place of the system's
// (the factory's seam) and give the connection a made-up remote peer address over a real loopback socket.
#include "TarnSvcTestSupport.h"
#include "Tarn/RunningTarnSvc.h"

#include "TarnKeys.h"
#include "TarnTcpPeerAccess.h"
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include "TempMachineRoot.h"
#include "platform/Security.h"
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tarntest;

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr uid_t kOutsider = 65534;
constexpr const char* kEcho = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"7"})";
constexpr const char* kEchoAnswer = R"({"jsonrpc":"2.0","result":"hi","id":"7"})";
constexpr const char* kUserRefusedAnswer =
    R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"(E) Access denied: the service serves root and the )"
    R"(members of the group kyvern only"},"id":"7"})";
constexpr const char* kRemoteRefusedAnswer =
    R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"(E) Access denied: the service does not serve other )"
    R"(machines"},"id":"7"})";

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A listening loopback socket of the given family on a port the system picks, and connections to it.
class Listener {
public:
    // address: "127.0.0.1", "::1" or "::ffff:127.0.0.1" (an IPv6 socket that takes IPv4 clients).
    explicit Listener(const std::string& address) {
        family_ = address.find(':') == std::string::npos ? AF_INET : AF_INET6;
        fd_.Reset(::socket(family_, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_storage bound{};
        socklen_t size = 0;
        if (family_ == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
            v4->sin_family = AF_INET;
            ::inet_pton(AF_INET, address.c_str(), &v4->sin_addr);
            size = sizeof(*v4);
        } else {
            int off = 0;
            ::setsockopt(fd_.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
            v6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr);
            size = sizeof(*v6);
        }
        ok_ = fd_.Valid() && ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&bound), size) == 0 &&
              ::listen(fd_.Get(), 8) == 0;
        size = sizeof(bound);
        ok_ = ok_ && ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&bound), &size) == 0;
        port_ = family_ == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                   : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    }
    bool Ok() const { return ok_; }

    // A client of the given family ("127.0.0.1" or an IPv6 address text) connected to this listener.
    platform::UniqueFd Connect(const std::string& to) const {
        const int family = to.find(':') == std::string::npos ? AF_INET : AF_INET6;
        platform::UniqueFd client(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_storage target{};
        socklen_t size = 0;
        if (family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port_);
            ::inet_pton(AF_INET, to.c_str(), &v4->sin_addr);
            size = sizeof(*v4);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port_);
            ::inet_pton(AF_INET6, to.c_str(), &v6->sin6_addr);
            size = sizeof(*v6);
        }
        if (!client.Valid() || ::connect(client.Get(), reinterpret_cast<sockaddr*>(&target), size) != 0) {
            return platform::UniqueFd();
        }
        return client;
    }
    // The next accepted connection and its peer address.
    platform::UniqueFd Accept(sockaddr_storage* peer) const {
        socklen_t size = sizeof(*peer);
        return platform::UniqueFd(::accept4(fd_.Get(), reinterpret_cast<sockaddr*>(peer), &size, SOCK_CLOEXEC));
    }

private:
    platform::UniqueFd fd_;
    int family_ = AF_INET;
    uint16_t port_ = 0;
    bool ok_ = false;
};

sockaddr_storage LocalOf(int socket) {
    sockaddr_storage local{};
    socklen_t size = sizeof(local);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    return local;
}

const sockaddr* Raw(const sockaddr_storage& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

// Reads until the other end closes or timeoutMs passes.
std::string ReadToEnd(int fd, int timeoutMs) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return text + "<time-out>";
        }
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

// Sends request to the service's port as another user (no groups) and reads what comes back: the bytes, and
// "<end>" when the service closed within 10 s; "exit N" when the client could not run. Needs root.
std::string ExchangeAs(uid_t uid, int port, const std::string& request) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return "no pipe";
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(static_cast<uint16_t>(port));
    const pid_t child = ::fork();
    if (child == 0) {
        // System calls only, on buffers made before the fork.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(126);
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 ||
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            ::_exit(125);
        }
        char buffer[512];
        pollfd ready{fd, POLLIN, 0};
        while (::poll(&ready, 1, 10000) > 0) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got == 0) {
                ::_exit(::write(out[1], "<end>", 5) == 5 ? 0 : 124);
            }
            if (got < 0 || ::write(out[1], buffer, static_cast<size_t>(got)) != got) {
                break;
            }
        }
        ::_exit(0);
    }
    ::close(out[1]);
    const std::string text = ReadToEnd(out[0], 30000);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return text;
}

} // namespace

TEST(TarnTcpAccessTest, ProgramServesMachineUsersAndRefusesOthers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running a client under another user needs root; TcpAccessInProcess shows the refusal "
                        "with the group rule's seam";
    }
    ASSERT_FALSE(platform::IsMachineUser(kOutsider)) << "user 65534 belongs to the group kyvern here";
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(TarnSettings{{"TarnService.log", "true"},
                                        {"TarnService.loglevel", "4"},
                                        {"TarnTcpServerConnectionSupervisor.receivetimeout", "300"}});
    TcpRpcClient member; // the test's own user: root
    ASSERT_TRUE(member.Connect(service.Port(), kStartTimeoutMs));
    EXPECT_EQ(member.Call(kEcho), kEchoAnswer);

    // Outside the group: the error in answer to its request, then the end of the connection.
    EXPECT_EQ(ExchangeAs(kOutsider, service.Port(), kEcho), std::string(kUserRefusedAnswer) + "<end>");
    // Sending nothing: closed once the receive time-out has passed, even between requests.
    EXPECT_EQ(ExchangeAs(kOutsider, service.Port(), ""), "<end>");
    const std::string log = ReadText(root.Path() + "/log/debug.log");
    EXPECT_NE(log.find("[Client refused]"), std::string::npos) << log;
    EXPECT_NE(log.find("[user 65534 is not root nor a member of the group kyvern]"), std::string::npos) << log;

    // The member's connection goes on as before.
    EXPECT_EQ(member.Call(kEcho), kEchoAnswer);
    EXPECT_EQ(0, service.Stop());
}

TEST(TarnTcpAccessTest, FindsTheUserOfTheClientSocket) {
    struct Case {
        const char* listen;
        const char* connect;
    };
    // IPv4; IPv6; an IPv6 server with an IPv4 client (found in "tcp") and with an IPv6 client of the mapped
    // address (found in "tcp6").
    const Case cases[] = {{"127.0.0.1", "127.0.0.1"},
                          {"::1", "::1"},
                          {"::ffff:127.0.0.1", "127.0.0.1"},
                          {"::ffff:127.0.0.1", "::ffff:127.0.0.1"}};
    using Lookup = bool (*)(const sockaddr*, const sockaddr*, uint32_t*);
    struct Way {
        const char* name;
        Lookup lookup;
    };
    std::vector<Way> ways = {
        {"either", [](const sockaddr* p, const sockaddr* l, uint32_t* u) { return Tarn::FindPeerUid(p, l, u); }},
        {"tables",
         [](const sockaddr* p, const sockaddr* l, uint32_t* u) { return Tarn::FindPeerUidInTables(p, l, u); }}};
    // The kernel's socket diagnostics, where this kernel can be asked at all.
    if (platform::UniqueFd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)).Valid()) {
        ways.push_back({"kernel", Tarn::AskKernelForPeerUid});
    }
    for (const Way& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.listen + " <- " + c.connect);
            Listener listener(c.listen);
            if (!listener.Ok()) {
                continue; // no IPv6 loopback on this machine
            }
            platform::UniqueFd client = listener.Connect(c.connect);
            ASSERT_TRUE(client.Valid());
            sockaddr_storage peer{};
            platform::UniqueFd accepted = listener.Accept(&peer);
            ASSERT_TRUE(accepted.Valid());
            const sockaddr_storage local = LocalOf(accepted.Get());
            uint32_t uid = 12345;
            ASSERT_TRUE(way.lookup(Raw(peer), Raw(local), &uid));
            EXPECT_EQ(uid, ::geteuid());
            // Another client port: no such socket.
            sockaddr_storage other = peer;
            auto* port = other.ss_family == AF_INET ? &reinterpret_cast<sockaddr_in*>(&other)->sin_port
                                                    : &reinterpret_cast<sockaddr_in6*>(&other)->sin6_port;
            *port = htons(static_cast<uint16_t>(ntohs(*port) ^ 1));
            EXPECT_FALSE(way.lookup(Raw(other), Raw(local), &uid));
            // A socket whose own end is the server's address and port but whose other end is no client of it: only
            // the listening socket has that end, and it is nobody's connection.
            EXPECT_FALSE(way.lookup(Raw(local), Raw(other), &uid));

            // Once the client has closed its end no process holds that socket: not found, not taken as root's.
            client.Reset();
            ASSERT_TRUE(WaitUntil(
                [&] {
                    pollfd ready{accepted.Get(), POLLIN, 0};
                    return ::poll(&ready, 1, 0) > 0;
                },
                5000));
            EXPECT_FALSE(way.lookup(Raw(peer), Raw(local), &uid));
        }
    }
    // Tables that cannot be read find nobody.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    uint32_t uid = 0;
    EXPECT_FALSE(
        Tarn::FindPeerUid(reinterpret_cast<sockaddr*>(&any), reinterpret_cast<sockaddr*>(&any), &uid, "/nonexistent"));
}

TEST(TarnTcpAccessTest, GroupRuleForUserIds) {
    EXPECT_TRUE(platform::IsMachineUser(0));
    EXPECT_TRUE(platform::IsMachineUser(::geteuid()));  // the service's own user
    EXPECT_FALSE(platform::IsMachineUser(4000000000u)); // no such account
    gid_t machineGroup = 0;
    if (platform::MachineGroupId(&machineGroup) && ::geteuid() == 0) {
        // An ordinary account that the group does not list, neither by its own group nor by name.
        EXPECT_FALSE(platform::IsMachineUser(kOutsider));
    }
}

// A served and a refused connection in this process, over real loopback sockets: the factory judges each
// client once, as it is accepted.
class TcpAccessInProcess : public ::testing::Test {
protected:
    struct Served {
        std::string answer;
        bool goesOn = false;
    };

    // Accepts the client's connection through a factory with the given rule and remote switch, sends request
    // in pieces of at most piece bytes and lets the connection read and serve it.
    Served Exchange(bool memberRule, bool allowRemote, const sockaddr* fakePeer, const std::string& request,
                    size_t piece = 1 << 20) {
        Listener listener("127.0.0.1");
        EXPECT_TRUE(listener.Ok());
        platform::UniqueFd client = listener.Connect("127.0.0.1");
        sockaddr_storage peer{};
        platform::UniqueFd accepted = listener.Accept(&peer);
        const Tarn::ConfigList names = {Tarn::kKeyAllowRemoteClients};
        const Tarn::ConfigList values = {allowRemote ? "true" : "false"};
        const uid_t own = ::geteuid();
        Tarn::TarnTcpServerConnectionSupervisorFactory factory(nullptr, names, values, [&](uint32_t uid) {
            checked_.push_back(uid);
            return memberRule && uid == own;
        });
        auto connection = factory.CreateConnection(std::move(accepted), fakePeer != nullptr ? fakePeer : Raw(peer),
                                                   sizeof(sockaddr_storage));
        connection->Begin();
        deadline_ = connection->RequestDeadline();
        std::vector<char> scratch(factory.Config().receiveBufferSize);
        Served served;
        auto outcome = Tarn::TarnTcpServerConnectionSupervisor::ReadOutcome::kWaiting;
        for (size_t at = 0; at < request.size() && outcome == decltype(outcome)::kWaiting; at += piece) {
            const std::string part = request.substr(at, piece);
            EXPECT_EQ(::send(client.Get(), part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
            EXPECT_TRUE(connection->WaitReadable(5000));
            outcome = connection->ReadAvailable(scratch.data(), 64);
            if (connection->Refused()) {
                EXPECT_EQ(connection->RequestDeadline(), deadline_) << "a piece put the refused client's end off";
            }
        }
        EXPECT_NE(outcome, decltype(outcome)::kWaiting);
        served.goesOn = outcome == decltype(outcome)::kComplete && connection->ServeRequest();
        if (!served.goesOn) {
            connection->End();
            served.answer = ReadToEnd(client.Get(), 5000);
        } else {
            served.answer = ReadToEnd(client.Get(), 200);
            const std::string waiting = "<time-out>";
            if (served.answer.size() >= waiting.size() &&
                served.answer.compare(served.answer.size() - waiting.size(), waiting.size(), waiting) == 0) {
                served.answer.resize(served.answer.size() - waiting.size()); // still open, as it should be
            }
        }
        return served;
    }

    static sockaddr_storage RemotePeer() {
        sockaddr_storage remote{};
        auto* v4 = reinterpret_cast<sockaddr_in*>(&remote);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(40000);
        ::inet_pton(AF_INET, "192.0.2.1", &v4->sin_addr);
        return remote;
    }

    std::vector<uint32_t> checked_;
    Tarn::TarnTcpServerConnectionSupervisor::Clock::time_point deadline_;
};

TEST_F(TcpAccessInProcess, LoopbackByTheGroupRuleRemoteBySetting) {
    kyvtest::TempMachineRoot root;
    const sockaddr_storage remote = RemotePeer();
    struct Case {
        const char* name;
        bool memberRule;
        bool allowRemote;
        bool fromRemote;
        const char* answer;
        bool goesOn;
        size_t checks; // times the group rule was asked
    };
    const Case cases[] = {
        {"member", true, false, false, kEchoAnswer, true, 1},
        {"outside the group", false, false, false, kUserRefusedAnswer, false, 1},
        {"outside the group, remote allowed", false, true, false, kUserRefusedAnswer, false, 1},
        {"remote", true, false, true, kRemoteRefusedAnswer, false, 0},
        {"remote allowed", true, true, true, kEchoAnswer, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checked_.clear();
        const Served served = Exchange(c.memberRule, c.allowRemote, c.fromRemote ? Raw(remote) : nullptr, kEcho);
        EXPECT_EQ(served.answer, c.answer);
        EXPECT_EQ(served.goesOn, c.goesOn);
        ASSERT_EQ(checked_.size(), c.checks);
        if (c.checks > 0) {
            EXPECT_EQ(checked_[0], ::geteuid()); // the owner of the client's socket
        }
    }
}

TEST_F(TcpAccessInProcess, RefusedRequestsAreReadButNeverServed) {
    kyvtest::TempMachineRoot root;
    // In pieces: one answer, with the request's id, and the deadline of the first piece holds.
    EXPECT_EQ(Exchange(false, false, nullptr, kEcho, 9).answer, kUserRefusedAnswer);
    // Not a request the service could parse: the refusal without id.
    const std::string withoutId = R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"(E) Access denied: the )"
                                  R"(service serves root and the members of the group kyvern only"},"id":null})";
    EXPECT_EQ(Exchange(false, false, nullptr, R"({"jsonrpc":"2.0","method":7,"id":"7"})").answer, withoutId);
    // A refused client is not given the room of an image: beyond 64 KiB it is answered and the connection ends.
    const Served large =
        Exchange(false, false, nullptr,
                 R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + std::string(70000, 'x'), 16384);
    EXPECT_EQ(large.answer, withoutId);
    EXPECT_FALSE(large.goesOn);
}
