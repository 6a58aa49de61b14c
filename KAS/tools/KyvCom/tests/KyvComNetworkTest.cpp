// KyvCom against network printers that behave in ways the emulator does not: one that answers a connection
// only while the client keeps it open and silent, one that hangs up at once, one that never says a word, one
// that keeps the connection open and silent until the client has gone.
#include "LoopbackEmulator.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

enum class Manner {
    kAnswerOpenSilentClient, // answers once the client has kept its side open and silent for a while
    kHangUp,                 // closes the connection at once, without a byte
    kSayNothing,             // reads until the client ends its side, then closes without a word
    kStaySilent,             // reads what comes and keeps the connection open, silent, until the test ends
};

// One connection of a network printer at 127.a.b.c:9100. What the client sent, and whether it ended its side
// before the printer answered, is kept for the test.
class StandInPrinter {
public:
    StandInPrinter(Manner manner, std::string answer) : manner_(manner), answer_(std::move(answer)) {}
    ~StandInPrinter() {
        Finish();
        if (listenFd_ >= 0) {
            ::close(listenFd_);
        }
    }
    StandInPrinter(const StandInPrinter&) = delete;
    StandInPrinter& operator=(const StandInPrinter&) = delete;

    bool Start() {
        for (int attempt = 0; attempt < 5 && listenFd_ < 0; ++attempt) {
            host_ = tooltest::RandomLoopbackHost();
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(9100);
            ::inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 1) == 0) {
                listenFd_ = fd;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        if (listenFd_ < 0) {
            return false;
        }
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    // Once the client has gone (or never came): stops listening and waits for the connection's end.
    void Finish() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    const std::string& Host() const { return host_; }
    // What the client sent and whether it ended its side before the answer, read after Finish.
    const std::string& Received() const { return received_; }
    bool EndedBeforeAnswer() const { return endedBeforeAnswer_; }

private:
    static constexpr int kSilenceMs = 300; // the silence after which the printer answers
    static constexpr int kStepMs = 50;     // how often the accept loop looks at the stop flag

    void Serve() {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd ready{listenFd_, POLLIN, 0};
            if (::poll(&ready, 1, kStepMs) > 0) {
                fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        if (fd < 0) {
            return;
        }
        if (manner_ == Manner::kAnswerOpenSilentClient) {
            // A printer that takes what it receives, and the end of it, as the client's whole say.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, kSilenceMs) == 0) {
                ::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            } else {
                endedBeforeAnswer_ = true;
            }
        }
        if (manner_ != Manner::kHangUp) {
            // Until the client closes: the tool ends, or is killed, within its test's bounds.
            char buffer[512];
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                received_.append(buffer, static_cast<size_t>(n));
            }
        }
        // The end of the client's side is no reason to answer or to hang up: hold on until Finish.
        while (manner_ == Manner::kStaySilent && !stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        }
        ::close(fd);
    }

    Manner manner_;
    std::string answer_;
    std::string host_;
    int listenFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::string received_;
    bool endedBeforeAnswer_ = false;
};

struct ReadCase {
    const char* label;
    Manner manner;
    std::string answer;
    int exitCode;
    std::string out;
};

// "-read" sends nothing and keeps its side open; an empty answer is an answer; the receive has the -t time-out.
TEST(KyvComNetworkTest, ReadSendsNothingKeepsTheConnectionOpenAndTimesOut) {
    const ReadCase cases[] = {
        {"status on an open connection", Manner::kAnswerOpenSilentClient, std::string("Rdy\0\x02\x41", 6), 0,
         "Received 6 byte(s)\tAnswer: >Rdy<\tStatus: >\x02\x41<"},
        {"empty text before the status", Manner::kAnswerOpenSilentClient, std::string("\0ST", 3), 0,
         "Received 3 byte(s)\tAnswer: NULL\tStatus: >ST<"},
        {"hung up without a word", Manner::kHangUp, "", 0, "Received 0 byte(s)\tAnswer: NULL\tStatus: ><"},
        {"never answers", Manner::kSayNothing, "", 7, ""},
    };
    for (const ReadCase& c : cases) {
        StandInPrinter printer(c.manner, c.answer);
        ASSERT_TRUE(printer.Start()) << c.label;
        // Long enough for the printer's pause before it answers, short for the one that never does.
        const char* timeout = c.exitCode == 7 ? "300" : "5000";
        const ToolResult r = RunTool("KyvCom", {"-i", printer.Host(), "-t", timeout, "-read"});
        printer.Finish();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_LT(r.elapsedMs, 10000) << c.label;
        EXPECT_EQ(printer.Received(), "") << c.label;
        EXPECT_FALSE(printer.EndedBeforeAnswer()) << c.label << ": the tool ended its side of the connection";
        if (c.exitCode == 7) {
            EXPECT_NE(r.err.find("no answer within 300 ms"), std::string::npos) << r.err;
        }
    }
}

// A command ends its request by closing its side; a printer that then hangs up without a word answered nothing.
TEST(KyvComNetworkTest, CommandToAPrinterThatAnswersNothing) {
    StandInPrinter printer(Manner::kSayNothing, "");
    ASSERT_TRUE(printer.Start());
    const ToolResult r = RunTool("KyvCom", {"-i", printer.Host(), "Rfv"});
    printer.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(printer.Received(), std::string("\x1bRfv\r\0", 6));
}

// A printer that takes the command and never answers nor hangs up: the exchange ends with the "-t" time-out.
TEST(KyvComNetworkTest, CommandToASilentPrinterEndsWithTheTimeOut) {
    StandInPrinter printer(Manner::kStaySilent, "");
    ASSERT_TRUE(printer.Start());
    const ToolResult r = RunTool("KyvCom", {"-i", printer.Host(), "-t", "500", "Rfv"}, 15000);
    printer.Finish();
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no answer within 500 ms"), std::string::npos) << r.err;
    EXPECT_LT(r.elapsedMs, 10000); // well short of the runner's 15 s, which a wait without limit reaches
    EXPECT_EQ(printer.Received(), std::string("\x1bRfv\r\0", 6));
}

} // namespace
