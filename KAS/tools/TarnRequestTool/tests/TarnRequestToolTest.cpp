// TarnRequestTool against small peers that speak the framework service's wire: a loopback TCP server that
// answers a request once the client has shut its sending side, and a message pipe that answers each request
// message with one answer message.
#include "LoopbackEmulator.h"
#include "TempMachineRoot.h"
#include "ToolRunner.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

const std::string kRequest = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"text":"hello"},"id":"1"})";
// Has no "error" object, so the tool writes it to the file and prints nothing about it on the
// error output.
const std::string kAnswer = R"({"jsonrpc":"2.0","result":{"text":"hello"},"id":"1"})";

// A JSON-RPC answer text of the given size.
std::string LongAnswer(size_t size) {
    std::string text = R"({"jsonrpc":"2.0","id":"1","result":")";
    // The 2 stands for the closing quote and brace. The opening part has 36 characters, so a size
    // of 10000 takes 9962 letters. The size must be at least 38, because the subtraction is
    // unsigned.
    text += std::string(size - text.size() - 2, 'x');
    text += "\"}";
    return text;
}

// One TCP connection served on a loopback address: the request is read to its end (the client shuts its
// side), the answer sent in two pieces, then the connection closed.
class FakeTcpService {
public:
    // Binds and listens before the thread starts, so Address() is valid once the constructor
    // returns, and a client that connects before Serve polls waits in the backlog.
    explicit FakeTcpService(std::string answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        host_ = tooltest::RandomLoopbackHost();
        ::inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        // The port was left at 0, so bind picked a free one; getsockname reads it back for
        // Address().
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Joins before closing the listening socket, because Serve still polls that descriptor until
    // it sees stop_.
    ~FakeTcpService() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(fd_);
    }

    std::string Address() const { return host_ + ":" + std::to_string(port_); }
    // What the one connection sent, once the tool has ended.
    std::string Received() {
        // received_ has no lock, so it is read only after the join. Setting stop_ also ends the
        // wait for a client, so a connection made after this call is not served. The joinable test
        // lets Received, Connected and the destructor follow one another.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return received_;
    }
    bool Connected() {
        // Without the join, false could also mean that the client had not been accepted yet.
        Received();
        return connected_;
    }

private:
    void Serve() {
        pollfd p{fd_, POLLIN, 0};
        // The wait is cut into steps of 20 ms so that stop_ is noticed even when no client ever
        // comes.
        while (!stop_ && ::poll(&p, 1, 20) == 0) {
        }
        // When stop_ ended the loop without a client, revents is still 0 and the thread leaves
        // with connected_ false.
        if (!(p.revents & POLLIN)) {
            return;
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // Set before a byte is read, so a test can tell a tool that connected and sent nothing
        // from one that never connected.
        connected_ = true;
        char buffer[4096];
        ssize_t n;
        // recv returns 0 only once the client has shut its sending side. A tool that left it open
        // would get no answer and would hang, so each successful TCP test also proves the
        // shutdown.
        while ((n = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
            received_.append(buffer, static_cast<size_t>(n));
        }
        // Two sends give the tool's receive loop the chance to see the answer in pieces: 10000
        // bytes go out as 5000 and 5000. An empty answer sends nothing, and the client sees just
        // the close.
        const size_t half = answer_.size() / 2;
        ::send(client, answer_.data(), half, MSG_NOSIGNAL);
        ::send(client, answer_.data() + half, answer_.size() - half, MSG_NOSIGNAL);
        ::close(client);
    }

    std::string answer_;
    int fd_ = -1;
    std::string host_;
    uint16_t port_ = 0;
    // Written by the test's thread while Serve reads it, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::string received_;
    std::thread thread_;
};

// One message pipe instance that answers one request message.
class FakePipeService {
public:
    explicit FakePipeService(std::string answer) : answer_(std::move(answer)) {
        // The process id keeps parallel test runs apart, and the counter keeps apart the services
        // that one run creates.
        name_ = "\\\\.\\pipe\\TarnServer" + std::to_string(::getpid()) + "_" + std::to_string(++counter_);
        platform::PipeServerOptions options;
        options.access = platform::PipeAccess::SameUser;
        uint32_t error = 0;
        // The pipe is created before the thread starts, so its name exists when the constructor
        // returns and the tool does not have to wait for it.
        server_ = platform::PipeServer::Create(name_, options, &error);
        EXPECT_TRUE(server_) << error;
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakePipeService() {
        // Connect and Flush are given this event, so setting it ends their wait. The join must
        // follow before the members go, because Serve uses server_ and stop_.
        stop_->Set();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    const std::string& Name() const { return name_; }
    // To be called once the tool has ended, since it stops the service. The text is empty when no
    // client came, which is how a test sees that the pipe was not used.
    std::string Received() {
        stop_->Set();
        if (thread_.joinable()) {
            thread_.join();
        }
        return received_;
    }

private:
    void Serve() {
        // A client that came before Connect was called is connected all the same.
        if (!server_ ||
            (!server_->Connect(20000, {stop_.get()}) && platform::GetLastError() != platform::kErrorPipeConnected)) {
            return;
        }
        char buffer[1024];
        size_t n = 0;
        bool complete;
        // A message longer than the buffer comes in parts: Read then fails with kErrorMoreData,
        // although the bytes it did read count and are appended. Any other failure ends the loop.
        do {
            complete = server_->Read(buffer, sizeof buffer, &n, 10000);
            received_.append(buffer, n);
        } while (!complete && platform::GetLastError() == platform::kErrorMoreData);
        size_t written = 0;
        // One Write makes the answer one message, which is what the tool's single transaction
        // expects. The Flush after it lets the client read the answer before Disconnect drops the
        // connection.
        server_->Write(answer_.data(), answer_.size(), &written, 10000);
        server_->Flush(10000, {stop_.get()});
        server_->Disconnect();
    }

    static inline std::atomic<int> counter_{0};
    std::string answer_;
    std::string name_;
    std::unique_ptr<platform::PipeServer> server_;
    // Created with the members, so it exists before the constructor's body starts the thread that
    // waits on it.
    std::unique_ptr<platform::Event> stop_ = platform::Event::CreateUnnamed(true, false);
    std::string received_;
    std::thread thread_;
};

class TarnRequestToolTest : public ::testing::Test {
protected:
    // Only the request file is written. output_ is just a path at this point, so an answer found
    // there later came from the tool.
    void SetUp() override {
        folder_ = root_.Path() + "/files";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
        input_ = folder_ + "/request.json";
        output_ = folder_ + "/answer.json";
        ASSERT_TRUE(tooltest::WriteFileBytes(input_, kRequest));
    }

    kyvtest::TempMachineRoot root_;
    std::string folder_;
    std::string input_;
    std::string output_;
};

} // namespace

TEST_F(TarnRequestToolTest, RequestOverTcpAnswerToTheOutputFile) {
    FakeTcpService service(kAnswer);
    ToolResult r = RunTool("TarnRequestTool", {"-i", input_, "-s", service.Address(), "-o", output_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compared byte for byte, as is the answer below: the tool must change neither text on its
    // way.
    EXPECT_EQ(service.Received(), kRequest);
    EXPECT_EQ(tooltest::ReadFileBytes(output_), kAnswer);
}

TEST_F(TarnRequestToolTest, RequestOverThePipeAnswerToTheOutputFile) {
    FakePipeService service(kAnswer);
    // Capital letters here, where the TCP test uses small ones, show that the case of an option
    // does not matter.
    ToolResult r = RunTool("TarnRequestTool", {"-I", input_, "-P", service.Name(), "-O", output_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(service.Received(), kRequest);
    EXPECT_EQ(tooltest::ReadFileBytes(output_), kAnswer);
}

TEST_F(TarnRequestToolTest, AnswersLongerThanTheBufferAreCutOverBothTransports) {
    const std::string answer = LongAnswer(10000);
    struct Case {
        std::vector<std::string> size;
        size_t expected;
    };
    // The answer has 10000 bytes. Without -a the default of 4096 cuts it, 0x2000 cuts it at 8192
    // and also shows the hexadecimal notation, and 20000 leaves it whole.
    for (const Case& c : {Case{{}, 4096}, Case{{"-a", "0x2000"}, 8192}, Case{{"-a", "20000"}, 10000}}) {
        {
            // Each service answers one client only, so every case needs a new one for each
            // transport.
            FakeTcpService service(answer);
            std::vector<std::string> args = {"-i", input_, "-s", service.Address(), "-o", output_};
            args.insert(args.end(), c.size.begin(), c.size.end());
            ToolResult r = RunTool("TarnRequestTool", args);
            // A cut answer still counts as success, so the exit code says nothing about the
            // missing rest.
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(tooltest::ReadFileBytes(output_), answer.substr(0, c.expected));
        }
        {
            FakePipeService service(answer);
            std::vector<std::string> args = {"-i", input_, "-p", service.Name(), "-o", output_};
            args.insert(args.end(), c.size.begin(), c.size.end());
            ToolResult r = RunTool("TarnRequestTool", args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(tooltest::ReadFileBytes(output_), answer.substr(0, c.expected));
        }
    }
}

TEST_F(TarnRequestToolTest, TheLaterTransportOptionChoosesAndUnknownOptionsOnlyPrintTheUsage) {
    {
        // Both peers run and would both answer, with different texts, so a wrong choice shows in
        // the output file instead of ending as a connection failure.
        FakeTcpService tcp(kAnswer);
        FakePipeService pipe("pipe answer");
        ToolResult r =
            RunTool("TarnRequestTool", {"-i", input_, "-s", tcp.Address(), "-x", "-p", pipe.Name(), "-o", output_});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(tooltest::ReadFileBytes(output_), "pipe answer");
        EXPECT_FALSE(tcp.Connected());
        // The usage printed for "-x" carries the path the tool was started with, while --help
        // prints the plain name. "-x" takes no value, so parsing goes on with -p.
        EXPECT_NE(r.out.find("Usage: " + tooltest::ToolPath("TarnRequestTool") + " -i file1"), std::string::npos)
            << r.out;
    }
    {
        FakeTcpService tcp(kAnswer);
        FakePipeService pipe("pipe answer");
        ToolResult r =
            RunTool("TarnRequestTool", {"-i", input_, "-p", pipe.Name(), "-s", tcp.Address(), "-o", output_});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(tooltest::ReadFileBytes(output_), kAnswer);
        EXPECT_TRUE(pipe.Received().empty());
    }
}

TEST_F(TarnRequestToolTest, CommandLineErrorsEndWithOne) {
    struct Case {
        std::vector<std::string> args;
        // Only the beginning of the standard output, since the usage may follow the warning; err
        // is the whole error output.
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"-i", input_, "-s", "127.0.0.1:1"}, "WARNING: invalid argument length\n", ""},
        {{"-i", input_, "s", "127.0.0.1:1", "-o", output_}, "Unknown argument type\n", ""},
        {{"-i", input_, "-s", "127.0.0.1:1", "-o"}, "WARNING: missing argment (-o filename)\n", ""},
        {{"-i", input_, "-o", output_, "-s"}, "WARNING: missing argment (-s address)\n", ""},
        {{"-o", output_, "-s", "127.0.0.1:1", "-i"}, "WARNING: missing argment (-input filename)\n", ""},
        {{"-i", input_, "-s", "127.0.0.1:1", "-o", output_, "-a", "0"},
         "WARNING: incorrect argment value (-a size)\n",
         ""},
        {{"-i", input_, "-s", "127.0.0.1:1", "-o", output_, "-a", "many"},
         "WARNING: incorrect argment value (-a size)\n",
         ""},
        {{"-i", input_, "-o", output_, "-a", "10"},
         "",
         "at least one parameter : '-s ip' or '-p pipe' should be used\n"},
        {{"-i", input_, "-s", "127.0.0.1:1", "-a", "10"}, "WARNING: missing argment (-o filename)\n", ""},
    };
    for (const Case& c : cases) {
        ToolResult r = RunTool("TarnRequestTool", c.args);
        EXPECT_EQ(r.exitCode, 1) << c.out << c.err;
        // An empty out means that this row leaves the standard output unchecked.
        if (!c.out.empty()) {
            EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        }
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(TarnRequestToolTest, TransportAndFileFailuresEndWithTwo) {
    {
        // An empty request is not sent.
        FakeTcpService service(kAnswer);
        const std::string empty = folder_ + "/empty.json";
        ASSERT_TRUE(tooltest::WriteFileBytes(empty, ""));
        ToolResult r = RunTool("TarnRequestTool", {"-i", empty, "-s", service.Address(), "-o", output_});
        EXPECT_EQ(r.exitCode, 2);
        // The exit code alone would not show this: the tool must stop at the empty file, before it
        // opens a connection.
        EXPECT_FALSE(service.Connected());
    }
    {
        // A service that closes without answering.
        FakeTcpService service("");
        ToolResult r = RunTool("TarnRequestTool", {"-i", input_, "-s", service.Address(), "-o", output_});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Error socket answer: " + service.Address() + " closed the connection without an answer\n");
    }
    {
        // The exchange itself succeeds here. Only the writing fails, because opening a file does
        // not create the folders above it.
        FakeTcpService service(kAnswer);
        ToolResult r =
            RunTool("TarnRequestTool", {"-i", input_, "-s", service.Address(), "-o", folder_ + "/no/dir/out"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Unable to open output file: " + folder_ + "/no/dir/out (No such file or directory)\n");
    }
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each message names the file, address or pipe it could not use, after the text it has always begun with.
    const std::string host = tooltest::RandomLoopbackHost();
    const Case cases[] = {
        {{"-i", folder_ + "/missing.json", "-s", "127.0.0.1:1", "-o", output_},
         "Unable to open input file: " + folder_ + "/missing.json (No such file or directory)\n"},
        {{"-i", folder_, "-s", "127.0.0.1:1", "-o", output_},
         "Unable to open input file: " + folder_ + " (a folder, not a file)\n"},
        {{"-i", input_, "-s", host + ":1", "-o", output_},
         "Error socket connection: " + host +
             ":1 (Connection refused: is the framework service running and listening on that port?)\n"},
        {{"-i", input_, "-s", "127.0.0.1", "-o", output_},
         "Error socket connection: 127.0.0.1 is no IPv4 address and port (as 127.0.0.1:9000)\n"},
        {{"-i", input_, "-s", "127.0.0.1:1:2", "-o", output_},
         "Error socket connection: 127.0.0.1:1:2 is no IPv4 address and port (as 127.0.0.1:9000)\n"},
        {{"-i", input_, "-p", "\\\\.\\pipe\\NoTarnServerHere", "-o", output_},
         "Could not open pipe: \\\\.\\pipe\\NoTarnServerHere (error 2: no service serves that pipe)\n"},
    };
    for (const Case& c : cases) {
        ToolResult r = RunTool("TarnRequestTool", c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        // The whole error output is compared, so a second message would fail the row too.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(TarnRequestToolTest, HelpShowsTheUsageOfThisMachine) {
    for (const char* help : {"--help", "-h"}) {
        ToolResult r = RunTool("TarnRequestTool", {help});
        EXPECT_EQ(r.exitCode, 0) << help;
        EXPECT_EQ(r.err, "");
        // A single argument would fail the parser's count check, so the absence of a warning shows
        // that the help request is recognised before parsing.
        EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
        // rfind with position 0 can match only at the very start, so nothing may be printed before
        // this line.
        EXPECT_EQ(r.out.rfind("Kyvern Tarn Request Tool - Usage: TarnRequestTool -i file1 {-s ip|-p pipe}", 0), 0u);
        EXPECT_NE(r.out.find("TCP 127.0.0.1:9000"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("docs/sdk.md"), std::string::npos);
    }
}

TEST_F(TarnRequestToolTest, AnErrorAnswerIsWrittenAndShown) {
    const std::string error = R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"(E) Parse error"},"id":null})";
    FakeTcpService service(error);
    ToolResult r = RunTool("TarnRequestTool", {"-i", input_, "-s", service.Address(), "-o", output_});
    // The exit code tells whether an answer was written, not whether the service accepted the
    // request, so an error answer ends with 0.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(tooltest::ReadFileBytes(output_), error);
    // Only the object after "error": is shown, up to its own closing brace; the id member that
    // follows it is left out.
    EXPECT_EQ(r.err, "The service answered an error: {\"code\":-32700,\"message\":\"(E) Parse error\"}\n");
}
