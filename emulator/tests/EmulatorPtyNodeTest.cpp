// The printer's USB node as a character device (--usb-pty): a reader of the node gets the answers a TCP client
// gets, asks for the status by suspending and resuming its output (on the node, one channel as a USB printer
// has, or with --usb-pty-status on the status node beside it), and may go away at any point of an exchange
// without stopping the printer.
#include "EmulatorFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using emutest::FrameStatus;
using emutest::ParseFrame;
using emutest::ReplyText;

namespace {

using Clock = std::chrono::steady_clock;

// A reader of the node as a program opens a printer's device node: read-write, no controlling terminal.
class NodeReader {
public:
    explicit NodeReader(const std::string& path) { fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }
    ~NodeReader() { Close(); }
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    bool Send(const std::string& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    bool SendCommand(const std::string& text) { return Send("\x1b" + text + "\r"); }
    // The status request: output suspended and resumed.
    bool AskStatus() { return ::tcflow(fd_, TCOOFF) == 0 && ::tcflow(fd_, TCOON) == 0; }
    // Exactly count bytes, or fewer when none come within timeoutMs.
    std::string ReadBytes(size_t count, int timeoutMs = 5000) {
        std::string bytes;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd pfd{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
                break;
            }
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0) {
                break;
            }
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }
    // One answer: text, zero, the frame's length (2 bytes, big-endian), frame; empty when none came whole.
    std::string ReadAnswer(int timeoutMs = 5000) {
        std::string answer;
        for (;;) {
            const std::string byte = ReadBytes(1, timeoutMs);
            if (byte.empty()) {
                return std::string();
            }
            answer += byte;
            if (byte[0] == '\0') {
                break;
            }
        }
        const std::string length = ReadBytes(2, timeoutMs);
        if (length.size() != 2) {
            return std::string();
        }
        const size_t frame = (static_cast<unsigned char>(length[0]) << 8) | static_cast<unsigned char>(length[1]);
        const std::string rest = ReadBytes(frame, timeoutMs);
        return rest.size() == frame ? answer + length + rest : std::string();
    }
    // Reads answers until one has the reply text (what earlier readers left comes before it); false when
    // none has it.
    bool SkipTo(const std::string& reply) {
        for (int i = 0; i < 10000; ++i) {
            const std::string answer = ReadAnswer();
            if (answer.empty()) {
                return false;
            }
            if (ReplyText(answer) == reply) {
                return true;
            }
        }
        return false;
    }

private:
    int fd_ = -1;
};

class EmulatorPtyNode : public emutest::EmulatorFixture {
protected:
    void SetUp() override { StartNode(false); }

    void StartNode(bool statusNode) {
        node_ = root_.Path() + "/usb-pty";
        kyvemu::EmulatorProcessOptions options;
        options.extraArgs = {"--usb-pty", node_};
        if (statusNode) {
            options.extraArgs.push_back("--usb-pty-status");
        }
        StartEmulator(options);
    }

    size_t JournalCount(const std::string& kind) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries));
        size_t count = 0;
        for (const auto& entry : entries) {
            count += entry.kind == kind ? 1 : 0;
        }
        return count;
    }

    std::string node_;
};

// The two forms of the node: one channel (the default) and with the status node beside it.
struct NodeForm {
    const char* name;
    bool statusNode;
};

void PrintTo(const NodeForm& form, std::ostream* out) {
    *out << form.name;
}

class EmulatorPtyNodeForms : public EmulatorPtyNode, public testing::WithParamInterface<NodeForm> {
protected:
    void SetUp() override { StartNode(GetParam().statusNode); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Forms, EmulatorPtyNodeForms,
                         testing::Values(NodeForm{"OneChannel", false}, NodeForm{"WithStatusNode", true}),
                         [](const testing::TestParamInfo<NodeForm>& form) { return std::string(form.param.name); });

TEST_P(EmulatorPtyNodeForms, TheNodeIsARawCharacterDeviceAnsweringAsTheTcpListener) {
    struct stat info {};
    ASSERT_EQ(::stat(node_.c_str(), &info), 0) << node_;
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    NodeReader reader(node_);
    ASSERT_TRUE(reader.Ok()) << std::strerror(errno);
    // Raw before the reader sets anything: nothing echoed, no lines, no signals, bytes unchanged.
    termios mode{};
    ASSERT_EQ(::tcgetattr(reader.Fd(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);

    // Commands: the same answer bytes as on the TCP listener, the session shared with its links.
    for (const char* command : {"Rfv", "Rsn", "Xyz"}) {
        ASSERT_TRUE(reader.SendCommand(command));
        EXPECT_EQ(reader.ReadAnswer(), Exchange(command)) << command;
    }
    ASSERT_TRUE(reader.SendCommand("Psid;7"));
    const std::string taken = reader.ReadAnswer();
    EXPECT_EQ(ReplyText(taken), "OK");
    EXPECT_EQ(ParseFrame(StatusByHalfClose()).sessionId, 7);

    // The status request: an answer with an empty text and the printer's frame, on a node that stays open.
    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(reader.AskStatus());
        const std::string status = reader.ReadAnswer();
        EXPECT_EQ(ReplyText(status), "");
        const FrameStatus frame = ParseFrame(status);
        ASSERT_TRUE(frame.valid) << "round " << round;
        EXPECT_EQ(frame.sessionId, 7);
        EXPECT_EQ(status, StatusByHalfClose()) << "round " << round;
    }
    if (GetParam().statusNode) {
        // The second channel beside the node answers the same request while an exchange waits on the node.
        NodeReader statusNode(node_ + "-status");
        ASSERT_TRUE(statusNode.Ok());
        ASSERT_TRUE(reader.SendCommand("Rsn"));
        ASSERT_TRUE(statusNode.AskStatus());
        EXPECT_EQ(statusNode.ReadAnswer(), StatusByHalfClose());
        EXPECT_EQ(reader.ReadAnswer(), Exchange("Rsn"));
        EXPECT_GE(JournalCount("status"), 3u);
    } else {
        // One channel: nothing beside the node.
        EXPECT_NE(::access((node_ + "-status").c_str(), F_OK), 0);
    }
    ASSERT_TRUE(reader.SendCommand("Psid;0"));
    EXPECT_EQ(ReplyText(reader.ReadAnswer()), "OK");

    // Switched off, the node takes the bytes and answers nothing; on again, it answers.
    ASSERT_TRUE(control_.SetPower(false));
    ASSERT_TRUE(reader.SendCommand("Rfv"));
    ASSERT_TRUE(reader.AskStatus());
    EXPECT_EQ(reader.ReadBytes(1, 300), "");
    ASSERT_TRUE(control_.SetPower(true));
    ASSERT_TRUE(reader.SendCommand("Rsn"));
    EXPECT_EQ(reader.ReadAnswer(), Exchange("Rsn"));

    // The link goes with the printer; a path that exists is refused at start.
    reader.Close();
    ASSERT_TRUE(emulator_->Stop());
    EXPECT_NE(::access(node_.c_str(), F_OK), 0);
    EXPECT_NE(::access((node_ + "-status").c_str(), F_OK), 0);
    close(open(node_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    kyvemu::EmulatorProcessOptions options;
    options.extraArgs = {"--usb-pty", node_};
    kyvemu::EmulatorProcess refused(options);
    EXPECT_FALSE(refused.Start());
    EXPECT_EQ(refused.ExitCode(), 1);
    EXPECT_NE(refused.ErrorOutput().find(node_), std::string::npos) << refused.ErrorOutput();
    // The status node belongs to a node.
    kyvemu::EmulatorProcessOptions alone;
    alone.extraArgs = {"--usb-pty-status"};
    kyvemu::EmulatorProcess usage(alone);
    EXPECT_FALSE(usage.Start());
    EXPECT_EQ(usage.ExitCode(), 2);
    EXPECT_NE(usage.ErrorOutput().find("--usb-pty-status needs --usb-pty"), std::string::npos) << usage.ErrorOutput();
}

TEST_F(EmulatorPtyNode, ReadersThatGoAwayMidExchangeLeaveThePrinterAnswering) {
    {
        // Gone before reading the answer.
        NodeReader reader(node_);
        ASSERT_TRUE(reader.SendCommand("Rfv"));
    }
    {
        // Gone after part of the answer, and after asking for the status.
        NodeReader reader(node_);
        ASSERT_TRUE(reader.SendCommand("Rsn"));
        EXPECT_EQ(reader.ReadBytes(3).size(), 3u);
        ASSERT_TRUE(reader.AskStatus());
    }
    {
        // Gone after many commands whose answers it never read: more than the node's queue holds.
        NodeReader reader(node_);
        std::string flood;
        for (int i = 0; i < 3000; ++i) {
            flood += "\x1bRfv\r";
        }
        ASSERT_TRUE(reader.Send(flood));
        ASSERT_TRUE(control_.WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) { return entries.size() >= 3003; }, 30000));
    }
    // The next reader finds what was left before the answer to its own first command, then exchanges in step.
    NodeReader reader(node_);
    ASSERT_TRUE(reader.Ok());
    ASSERT_TRUE(reader.SendCommand("Psid;0"));
    ASSERT_TRUE(reader.SkipTo("OK"));
    for (const char* command : {"Rsn", "Rfv"}) {
        ASSERT_TRUE(reader.SendCommand(command));
        EXPECT_EQ(reader.ReadAnswer(), Exchange(command)) << command;
    }
    ASSERT_TRUE(reader.AskStatus());
    EXPECT_TRUE(ParseFrame(reader.ReadAnswer()).valid);
    EXPECT_TRUE(emulator_->IsRunning());
}
