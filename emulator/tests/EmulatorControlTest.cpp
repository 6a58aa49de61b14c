// Driving the virtual printer through its control channel: status flags, fixed replies, slow, dropped and
// faulty answers, printers without frames, closing links, a stalled printer, the journal read without its
// bytes; and the control client with a slow channel.
#include "EmulatorFixture.h"
#include "WaitUntil.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using emutest::FrameStatus;
using emutest::ParseFrame;
using emutest::ParseRawStatus;
using emutest::RawStatusRecord;
using emutest::ReplyText;

class EmulatorControlChannel : public emutest::EmulatorFixture {};

// Each flag is switched on and then off again, so every case starts with the earlier ones cleared.
// One answer is given to both readers, which ties the raw byte and the 32-bit word to the same
// frame.
TEST_F(EmulatorControlChannel, NamedFlagsShowInTheNextFrameInBothViews) {
    const struct {
        const char* flag;
        int rawByte;
        uint8_t rawMask;
        int word; // 0 config, 1 info, 2 warning, 3 error
        uint32_t wordMask;
    } kCases[] = {
        {"cover_open", 9, 0x02, 2, 1u << 17},   {"ribbon_ended", 9, 0x08, 2, 1u << 19},
        {"feeder_empty", 8, 0x01, 2, 1u << 24}, {"printing", 7, 0x80, 1, 1u << 7},
        {"standby", 5, 0x20, 1, 1u << 21},      {"mechanical_error", 12, 0x01, 3, 1u << 24},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flag);
        for (bool on : {true, false}) {
            ASSERT_TRUE(control_.SetFlag(c.flag, on)) << control_.LastError();
            std::string answer = Exchange("Rsn");
            RawStatusRecord raw = ParseRawStatus(answer);
            FrameStatus frame = ParseFrame(answer);
            ASSERT_TRUE(raw.valid && frame.valid);
            uint32_t words[4] = {frame.config, frame.info, frame.warning, frame.error};
            EXPECT_EQ((raw.raw[c.rawByte] & c.rawMask) != 0, on);
            EXPECT_EQ((words[c.word] & c.wordMask) != 0, on);
        }
    }
    // The default's job-data-taken flag can be cleared.
    ASSERT_TRUE(control_.SetFlag("job_data_taken", false));
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[7] & 0x04, 0);
    EXPECT_FALSE(control_.SetFlag("no_such_flag", true));
    EXPECT_NE(control_.LastError().find("unknown flag"), std::string::npos);
}

// A ribbon taken out or fitted: the printer reports the change (raw byte 6 bit 0x02) until the host acknowledges
// it with "Prca;0".
TEST_F(EmulatorControlChannel, ARibbonChangeIsReportedUntilItIsAcknowledged) {
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0);
    ASSERT_TRUE(control_.SetFlag("ribbon_changed", true));
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0x02);
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "4");
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0x02) << "only the acknowledgement clears it";
    EXPECT_EQ(ReplyText(Exchange("Prca;0")), "OK");
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0);
    // Taken out: the read that finds no ribbon tells the change, which is then reported no more (a host that
    // acknowledges only a ribbon it could read would otherwise read again at every status).
    ASSERT_TRUE(control_.SetFlag("no_ribbon", true));
    ASSERT_TRUE(control_.SetFlag("ribbon_changed", true));
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0x02);
    // The same read left the bit set while a ribbon was fitted; here its failure clears the bit
    // without "Prca;0".
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "ERR RIB DETECTION");
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[6] & 0x02, 0);
}

// The replies show both ways of matching: "Rrt;ref" is tied to that whole text, while the bare
// name "Psid" also covers "Psid;9;45".
TEST_F(EmulatorControlChannel, FixedRepliesOverrideReadsAndHandlers) {
    ASSERT_TRUE(control_.SetReply("Rfv", "F1400"));
    ASSERT_TRUE(control_.SetReply("Rrt;ref", "R5F008EAA"));
    ASSERT_TRUE(control_.SetReply("Psid", "ERROR CDE"));
    EXPECT_EQ(ReplyText(Exchange("Rfv")), "F1400");
    EXPECT_EQ(ReplyText(Exchange("Rrt;ref")), "R5F008EAA");
    EXPECT_EQ(ReplyText(Exchange("Rrt;date")), "ERROR CDE") << "a whole-text reply does not cover other texts";
    EXPECT_EQ(ReplyText(Exchange("Psid;9;45")), "ERROR CDE");
    // The fixed reply stands in for the handler, so the session number is not stored. Once the
    // reply is cleared, the same command reaches the handler and "Rsid" gives its first argument,
    // 9.
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "0") << "a refused Psid takes no session";
    ASSERT_TRUE(control_.ClearReply("Psid"));
    EXPECT_EQ(ReplyText(Exchange("Psid;9;45")), "OK");
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "9");
}

// The clock starts before the link is opened, so connecting can only lengthen the measured time
// and the lower bound holds on a slow machine too.
TEST_F(EmulatorControlChannel, SlowAnswersWaitTheGivenTime) {
    ASSERT_TRUE(control_.Delay(300));
    auto start = std::chrono::steady_clock::now();
    std::string answer = Exchange("Rsn");
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ReplyText(answer), "K0A1B2C3D4");
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 300);
    ASSERT_TRUE(control_.Delay(0));
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(StatusByHalfClose().empty());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              300);
}

TEST_F(EmulatorControlChannel, ACommandDelayHoldsOnlyThatCommandsReply) {
    ASSERT_TRUE(control_.DelayCommand("Rfv", 300));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReplyText(Exchange("Rsn")), "K0A1B2C3D4");
    EXPECT_FALSE(StatusByHalfClose().empty());
    // Two exchanges share this one limit, so neither of them can have waited out the 300 ms.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              300)
        << "another command or a status waited";
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReplyText(Exchange("Rfv")), "F1301");
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              300);
    ASSERT_TRUE(control_.DelayCommand("Rfv", 0));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReplyText(Exchange("Rfv")), "F1301");
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              300);
    EXPECT_FALSE(control_.DelayCommand("", 300));
}

TEST_F(EmulatorControlChannel, DroppedAnswersAreAcceptedButNeverSent) {
    ASSERT_TRUE(control_.Drop(1));
    auto link = Link();
    ASSERT_TRUE(link->SendCommand("Psid;77"));
    EXPECT_TRUE(link->NothingFor(300));
    ASSERT_TRUE(link->SendCommand("Rsid"));
    // Had "Psid;77" been answered late, its "OK" would be read here in place of "77".
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "77") << "the dropped command still took effect";

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Psid;77");
    EXPECT_FALSE(entries[0].answered);
    EXPECT_NE(entries[0].note.find("dropped"), std::string::npos);
    EXPECT_TRUE(entries[1].answered);

    // Dropping every answer also silences half-close status reads.
    ASSERT_TRUE(control_.Drop(-1));
    auto silent = Link();
    silent->HalfClose();
    std::string rest;
    EXPECT_TRUE(silent->WaitClosed(2000, &rest));
    EXPECT_TRUE(rest.empty());
}

// Both tracks give the same text here, so it is the 300 ms of silence, not the reply, that shows
// "Rmb;2" went unanswered. At the end the silence is lifted and the same command is answered
// again.
TEST_F(EmulatorControlChannel, ASilencedCommandGetsNoAnswerWhileTheOthersAreAnswered) {
    ASSERT_TRUE(control_.SetSilent("Rmb;2", true));
    auto link = Link();
    ASSERT_TRUE(link->SendCommand("Rmb;2"));
    EXPECT_TRUE(link->NothingFor(300));
    ASSERT_TRUE(link->SendCommand("Rmb;1"));
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "ERROR BLANK TRACK") << "only the whole text is silenced";
    EXPECT_FALSE(StatusByHalfClose().empty());
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    ASSERT_GE(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Rmb;2");
    EXPECT_FALSE(entries[0].answered);
    EXPECT_NE(entries[0].note.find("silenced"), std::string::npos);

    ASSERT_TRUE(control_.SetSilent("Rmb;2", false));
    EXPECT_EQ(ReplyText(Exchange("Rmb;2")), "ERROR BLANK TRACK");
    EXPECT_FALSE(control_.SetSilent("", true));
}

// A stalled printer takes nothing, on links opened before the stall or after it, and answers what waited once
// it goes on. Stalled at a job's link alone, it goes on answering the others while that job waits.
TEST_F(EmulatorControlChannel, AStalledPrinterTakesNothingUntilItGoesOn) {
    auto before = Link();
    ASSERT_TRUE(control_.SetStall(true));
    ASSERT_TRUE(before->SendCommand("Echo;before"));
    auto after = Link();
    ASSERT_TRUE(after->SendCommand("Echo;after"));
    EXPECT_TRUE(before->NothingFor(300));
    EXPECT_TRUE(after->NothingFor(50));
    ASSERT_TRUE(control_.SetStall(false));
    EXPECT_EQ(ReplyText(before->ReadAnswer()), "before");
    EXPECT_EQ(ReplyText(after->ReadAnswer()), "after");

    using StallAt = kyvemu::EmulatorControl::StallAt;
    ASSERT_TRUE(control_.SetStall(true, StallAt::kJobLink));
    auto job = Link();
    // The job stops right after announcing 4 bytes of data, so the printer is in the middle of a
    // job when the stall catches its link.
    ASSERT_TRUE(job->Send("\x1bPsync\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>"));
    std::string state;
    // The rest may be sent only when "stalled_link" in the state is no longer 0. Sent earlier, it
    // could be read together with the beginning, and the job might be whole before the stall.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            return control_.Request("{\"op\":\"state\"}", &state) &&
                   state.find("\"stalled_link\":0") == std::string::npos;
        },
        5000))
        << state;
    // The literal is split after \x1b because a hex escape takes every hex digit that follows, and
    // the E and c of "Echo" are hex digits.
    ASSERT_TRUE(job->Send("abcd</BINARY></DUVO></DOC><END>\x1b"
                          "Echo;end\r"));
    EXPECT_EQ(ReplyText(Exchange("Echo;other")), "other");
    EXPECT_TRUE(job->NothingFor(200));
    // Counts the jobs received to their end; a job still waiting at the stall has no complete
    // entry and gives 0.
    auto jobs = [&] {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries));
        int whole = 0;
        for (const auto& entry : entries) {
            whole += entry.kind == "job" && entry.complete ? 1 : 0;
        }
        return whole;
    };
    EXPECT_EQ(jobs(), 0);
    ASSERT_TRUE(control_.SetStall(false));
    EXPECT_TRUE(kyvtest::WaitUntil([&] { return jobs() == 1; }, 5000));
    EXPECT_FALSE(control_.Request("{\"op\":\"set_stall\",\"on\":true,\"job_link_only\":true}", &state));
}

// The two readers differ in strictness: a bad extension marker makes the raw reader reject the
// answer, while the block reader still returns the words with 0 extensions. The reply text stays
// readable in all four cases.
TEST_F(EmulatorControlChannel, FaultyFramesFailTheReadersAsTheirRulesSay) {
    const struct {
        const char* kind;
        bool rawValid;
        bool frameValid;
        int frameExtensions;
    } kCases[] = {
        {"marker", false, false, 0},
        {"session", false, false, 0},
        {"short", false, false, 0},
        {"ext-marker", false, true, 0}, // the block reader drops the bad extension and keeps the words
    };
    // One extension word is needed for "ext-marker" to have something to spoil, and it gives the
    // count of 1 expected from the intact frame that follows.
    ASSERT_TRUE(control_.SetExtensions({0x00080000u}));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(control_.Garbage(c.kind, 1)) << control_.LastError();
        auto link = Link();
        ASSERT_TRUE(link->SendCommand("Rsn"));
        std::string answer = link->ReadAnswer();
        EXPECT_EQ(ReplyText(answer), "K0A1B2C3D4");
        EXPECT_EQ(ParseRawStatus(answer).valid, c.rawValid);
        EXPECT_EQ(ParseFrame(answer).valid, c.frameValid);
        EXPECT_EQ(ParseFrame(answer).extCount, c.frameExtensions);
        ASSERT_TRUE(link->SendCommand("Rsn"));
        answer = link->ReadAnswer();
        EXPECT_TRUE(ParseRawStatus(answer).valid) << "only the next frame is faulty";
        EXPECT_EQ(ParseFrame(answer).extCount, 1);
    }
    EXPECT_FALSE(control_.Garbage("confetti"));
}

TEST_F(EmulatorControlChannel, APrinterWithoutFramesAnswersTextAndReportsItsStatusAsText) {
    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    ASSERT_TRUE(control_.SetFrames(false));
    auto link = Link();
    ASSERT_TRUE(link->SendCommand("Rsn"));
    // Without a frame the answer ends at its zero byte, so the reader for text answers is used
    // here instead of ReadAnswer.
    std::string answer = link->ReadTextAnswer();
    // The zero is appended as a char, because a string built from a literal with "\0" at its end
    // would stop before it.
    EXPECT_EQ(answer, std::string("K0A1B2C3D4") + '\0');
    ASSERT_TRUE(link->SendCommand("Rpst"));
    std::string text = ReplyText(link->ReadTextAnswer());
    // Four words of 8 hex digits make 32 characters. The warning word is the third, at 2 * 8 = 16,
    // and cover open is 1u << 17, or 00020000.
    ASSERT_EQ(text.size(), 32u) << text;
    EXPECT_EQ(text.substr(16, 8), "00020000") << "warning word with cover open";
    EXPECT_TRUE(link->NothingFor(100)) << "no frame follows the zero";

    auto silent = Link();
    silent->HalfClose();
    std::string rest;
    EXPECT_TRUE(silent->WaitClosed(2000, &rest));
    EXPECT_TRUE(rest.empty());
}

// Each link first gets an answer, which proves that the emulator has taken it. A link still
// waiting to be accepted might be missing from the count of 2.
TEST_F(EmulatorControlChannel, CloseLinksEndsEveryOpenConnection) {
    auto first = Link();
    auto second = Link();
    ASSERT_TRUE(first->SendCommand("Rsn"));
    ASSERT_FALSE(first->ReadAnswer().empty());
    ASSERT_TRUE(second->SendCommand("Rsn"));
    ASSERT_FALSE(second->ReadAnswer().empty());
    int closed = 0;
    ASSERT_TRUE(control_.CloseLinks(&closed));
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(first->WaitClosed(2000));
    EXPECT_TRUE(second->WaitClosed(2000));
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "0") << "new links are still served";
}

TEST_F(EmulatorControlChannel, TheJournalCanBeReadWithoutTheBytesItHolds) {
    const std::string payload(3000, 'p');
    auto job = Link();
    ASSERT_TRUE(job->Send("\x1bPsync\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=3000>" + payload +
                          "</BINARY></DUVO></DOC><END>\x1b"
                          "Echo;end\r"));
    std::string seen;
    // The job is sent without reading an answer, so the journal is polled until it shows the job
    // as complete. The text in seen is rebuilt at each poll for the failure message: "+" marks a
    // complete entry, "-" one that is not.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            control_.Journal(&entries);
            seen.clear();
            for (const auto& entry : entries) {
                seen += entry.kind + ":" + entry.text + (entry.complete ? "+" : "-") + " ";
                if (entry.kind == "job" && entry.complete) {
                    return true;
                }
            }
            return false;
        },
        5000))
        << seen;
    std::vector<kyvemu::EmulatorJournalEntry> whole;
    std::vector<kyvemu::EmulatorJournalEntry> bare;
    uint64_t next = 0;
    ASSERT_TRUE(control_.Journal(&whole));
    ASSERT_TRUE(control_.Journal(&bare, 0, &next, false));
    ASSERT_EQ(bare.size(), whole.size());
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(next, whole.back().seq + 1);
    bool jobBytes = false;
    for (size_t i = 0; i < bare.size(); ++i) {
        // Without this check the test would also pass if neither read ever held any bytes.
        jobBytes = jobBytes || (whole[i].kind == "job" && whole[i].bytes.find(payload) != std::string::npos);
        EXPECT_TRUE(bare[i].bytes.empty());
        EXPECT_EQ(bare[i].seq, whole[i].seq);
        EXPECT_EQ(bare[i].timeUs, whole[i].timeUs);
        EXPECT_EQ(bare[i].kind, whole[i].kind);
        EXPECT_EQ(bare[i].dataLength, whole[i].dataLength);
        EXPECT_EQ(bare[i].complete, whole[i].complete);
    }
    EXPECT_TRUE(jobBytes) << "the whole read holds the job's bytes";
}

TEST_F(EmulatorControlChannel, QuitEndsTheProgramCleanly) {
    ASSERT_TRUE(control_.Quit());
    ASSERT_TRUE(emulator_->WaitForExit(5000));
    EXPECT_EQ(emulator_->ExitCode(), 0);
}

namespace {

// A control socket that answers as a slow emulator would: each request line of the n-th connection gets the
// next answer of the n-th list, in pieces, late, or not at all (the connection closed). The answers' shapes
// are the channel's own ({"ok":true,...} and a line end).
class SlowControlServer {
public:
    using Answer = std::function<void(int)>;

    // Binding and listening are done before the thread starts, so a client can connect as soon as
    // the constructor returns, even if accept has not been reached. The thread starts last because
    // it uses the socket and the lists. Ok() tells whether binding and listening worked.
    SlowControlServer(const std::string& path, std::vector<std::vector<Answer>> connections)
        : path_(path), connections_(std::move(connections)) {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ok_ = ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listen_, 1) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    // Shutting down the listening socket wakes a thread blocked in accept. That thread is joined
    // first, as it alone adds to served_; then come the connection threads, each of which ends
    // once its client has closed or the connection was shut down. A client that keeps its
    // connection open therefore blocks this destructor.
    ~SlowControlServer() {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        for (auto& connection : served_) {
            connection.join();
        }
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    bool Ok() const { return ok_; }

private:
    // Each connection gets its own thread, so an answer still sleeping on the first does not hold
    // up the second. After the last list no more connections are accepted.
    void Serve() {
        for (auto& answers : connections_) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            served_.emplace_back([fd, &answers] { ServeConnection(fd, answers); });
        }
    }
    // Answers the n-th request line with the n-th answer, then holds the connection open until the
    // client closes, so that running out of answers does not look like a lost connection.
    static void ServeConnection(int fd, const std::vector<Answer>& answers) {
        for (const auto& answer : answers) {
            char c = 0;
            ssize_t n;
            // Reading one byte at a time leaves the bytes after the line end in the socket for the
            // next request. A result other than 1 means the client has closed or the read failed.
            while ((n = ::recv(fd, &c, 1, 0)) == 1 && c != '\n') {
            }
            if (n != 1) {
                break;
            }
            answer(fd);
        }
        char rest[64];
        while (::recv(fd, rest, sizeof rest, 0) > 0) { // until the client closes
        }
        ::close(fd);
    }
    std::string path_;
    std::vector<std::vector<Answer>> connections_;
    int listen_ = -1;
    bool ok_ = false;
    std::thread thread_;
    std::vector<std::thread> served_;
};

// The client may have given up and closed before a late answer is sent. MSG_NOSIGNAL turns that
// into a failed call, where a SIGPIPE would end the test program; the result is dropped on
// purpose.
void Send(int fd, const std::string& text) {
    (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

} // namespace

// Two connections are scripted: the first gives a slow but steady answer and then one that is too
// late, the second serves all that follows. The order of the requests must match these lists.
TEST(EmulatorControlClient, ALateAnswerEndsTheConnectionAndTheNextRequestTakesANewOne) {
    kyvtest::TempMachineRoot root;
    const std::string path = root.Path() + "/control.sock";
    const std::string padding(200000, 'x');
    auto server = std::make_unique<SlowControlServer>(
        path, std::vector<std::vector<SlowControlServer::Answer>>{
                  {
                      [&](int fd) { // 8 pieces, 150 ms apart: longer in all than the time-out
                          const std::string answer = "{\"ok\":true,\"pad\":\"" + padding + "\"}\n";
                          // The length is 200021, so a piece is 25002 + 1 = 25003 bytes and the
                          // eighth carries the last 25000. Without the + 1 a ninth piece of 5
                          // bytes would follow.
                          const size_t piece = answer.size() / 8 + 1;
                          for (size_t at = 0; at < answer.size(); at += piece) {
                              std::this_thread::sleep_for(std::chrono::milliseconds(150));
                              Send(fd, answer.substr(at, piece));
                          }
                      },
                      [&](int fd) { // past the time-out
                          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                          Send(fd, "{\"ok\":true,\"stale\":1}\n");
                      },
                  },
                  {
                      [&](int fd) { Send(fd, "{\"ok\":true,\"fresh\":1}\n"); },
                      [&](int fd) { // a journal written whole before it is sent: past the plain time-out
                          // Accepted although 2500 ms is more than the 1000 given to Connect: a
                          // journal read waits longer than a plain request.
                          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                          Send(fd, "{\"ok\":true,\"entries\":[],\"next\":7,\"dropped\":0}\n");
                      },
                      [&](int fd) { ::shutdown(fd, SHUT_RDWR); }, // the emulator ended
                  },
              });
    ASSERT_TRUE(server->Ok());
    kyvemu::EmulatorControl control;
    ASSERT_TRUE(control.Connect(path, 1000)) << control.LastError();
    std::string answer;
    // The pieces take 8 * 150 = 1200 ms, yet the request succeeds: the 1000 ms limit the wait for
    // more data, not the whole answer.
    EXPECT_TRUE(control.Request("{\"op\":\"state\"}", &answer)) << control.LastError();
    // The text before the padding is 18 characters and the closing quote and brace are 2, which
    // makes 20; the line end is not part of the answer.
    EXPECT_EQ(answer.size(), padding.size() + 20);
    EXPECT_FALSE(control.Request("{\"op\":\"state\"}", &answer));
    EXPECT_EQ(control.LastError(), "no answer from the emulator within 1000 ms to {\"op\":\"state\"}");

    // The next request goes on a new connection: the late answer is never taken for its own.
    EXPECT_TRUE(control.Request("{\"op\":\"state\"}", &answer)) << control.LastError();
    EXPECT_EQ(answer, "{\"ok\":true,\"fresh\":1}");
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    uint64_t next = 0;
    EXPECT_TRUE(control.Journal(&entries, 0, &next)) << control.LastError();
    EXPECT_EQ(next, 7u);

    EXPECT_FALSE(control.Ping());
    EXPECT_EQ(control.LastError(), "the emulator closed the control connection before it answered {\"op\":\"ping\"}");
    // Ends the listener and removes the socket file, so the next Ping cannot reconnect. Its error
    // must keep both the failed connect and the reason a new connection was needed.
    server.reset();
    EXPECT_FALSE(control.Ping());
    EXPECT_NE(control.LastError().find("cannot connect to " + path), std::string::npos) << control.LastError();
    EXPECT_NE(control.LastError().find("(connecting again after: the emulator closed the control connection"),
              std::string::npos)
        << control.LastError();
    // After an explicit Disconnect no new connection is tried, unlike after a lost one.
    control.Disconnect();
    EXPECT_FALSE(control.Ping());
    EXPECT_EQ(control.LastError(), "not connected");
}
