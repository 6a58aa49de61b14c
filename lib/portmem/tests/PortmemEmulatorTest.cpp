// The C interface against the printer emulator: command exchanges with their status, fresh status reads,
// time-outs, stop events from another process, links the printer drops, broken frames, several links and
// processes on one printer, and opening by spooler name, with the errors of names and ports that lead nowhere.
#include "portmem.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include "printerstatus/StatusBuffer.h"

#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <set>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string Command(const std::string& text) {
    return "\x1b" + text + "\r";
}

struct Reply {
    bool ok = false;
    uint32_t error = 0;
    std::string text;
    std::string status; // the status buffer's bytes (statusLength of them)
    printerstatus::StatusParse parse;
};

class PortmemEmulatorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::PrepareMachineRoot());
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
    }

    TombleHandle Open() {
        const TombleHandle handle = OpenTombleEx1(emulator_.Address().c_str());
        EXPECT_NE(handle, 0u) << GetTombleLastError();
        return handle;
    }

    static bool Write(TombleHandle handle, const std::string& text, uint32_t timeoutMs = 5000) {
        const std::string command = Command(text);
        return WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), timeoutMs, nullptr, 0) !=
               0;
    }

    static Reply Read(TombleHandle handle, uint32_t timeoutMs = 5000, TombleEvent stop = nullptr) {
        char reply[512];
        char status[4096];
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        Reply result;
        result.ok = ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength,
                                   timeoutMs, stop ? &stop : nullptr, stop ? 1 : 0) != 0;
        result.error = GetTombleLastError();
        result.text.assign(reply, replyLength);
        result.status.assign(status, statusLength);
        result.parse = printerstatus::ParseStatusBuffer(reinterpret_cast<const uint8_t*>(status), statusLength);
        return result;
    }

    static Reply ReadFreshStatus(TombleHandle handle, uint32_t timeoutMs = 5000, TombleEvent stop = nullptr) {
        char status[4096];
        uint32_t length = 0;
        Reply result;
        result.ok = ReadStatusExEx(handle, status, sizeof status, &length, timeoutMs, stop ? &stop : nullptr,
                                   stop ? 1 : 0) != 0;
        result.error = GetTombleLastError();
        result.status.assign(status, length);
        result.text = status; // up to the NUL
        result.parse = printerstatus::ParseStatusBuffer(reinterpret_cast<const uint8_t*>(status), length);
        return result;
    }

    // A loopback port with nobody listening.
    static uint16_t ClosedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
};

} // namespace

TEST_F(PortmemEmulatorTest, CommandReplyAndStatusCarryThePrintersSession) {
    ASSERT_TRUE(control_.SetSession(0x8005));
    ASSERT_TRUE(control_.SetExtensions({0x80000001, 0x00000002}));
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));

    const TombleHandle handle = Open();
    ASSERT_TRUE(Write(handle, "Echo;Hello"));
    const Reply reply = Read(handle);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.text, "Hello");
    EXPECT_EQ(reply.status.substr(0, 6), std::string("Hello\0", 6)) << "the status buffer starts with the text";
    EXPECT_TRUE(reply.parse.valid);
    EXPECT_FALSE(reply.parse.noStatus);
    EXPECT_EQ(reply.parse.session, 32773);
    EXPECT_EQ(reply.parse.rawStatus, state.raw);

    // A fresh status, with the link kept open for the next command.
    const Reply fresh = ReadFreshStatus(handle);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(fresh.text, "");
    EXPECT_TRUE(fresh.parse.valid);
    EXPECT_EQ(fresh.parse.session, 32773);
    EXPECT_EQ(fresh.parse.rawStatus, state.raw);
    ASSERT_TRUE(Write(handle, "Rsid"));
    EXPECT_EQ(Read(handle).text, "32773");

    // The printer got exactly the commands, nothing added, all on one link; the status on a link of its own.
    std::vector<kyvemu::EmulatorJournalEntry> journal;
    ASSERT_TRUE(control_.Journal(&journal));
    std::vector<const kyvemu::EmulatorJournalEntry*> commands;
    int statusLink = -1;
    for (const auto& entry : journal) {
        if (entry.kind == "command") {
            commands.push_back(&entry);
        } else if (entry.kind == "status") {
            statusLink = entry.link;
        }
    }
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->bytes, Command("Echo;Hello"));
    EXPECT_EQ(commands[1]->bytes, Command("Rsid"));
    EXPECT_EQ(commands[0]->link, commands[1]->link);
    EXPECT_NE(statusLink, -1);
    EXPECT_NE(statusLink, commands[0]->link);
    EXPECT_TRUE(CloseTomble(handle));
    EXPECT_FALSE(CloseTomble(handle));
    EXPECT_EQ(GetTombleLastError(), platform::kErrorInvalidHandle);
}

TEST_F(PortmemEmulatorTest, SilentPrinterTimesOutOnTime) {
    ASSERT_TRUE(control_.Delay(5000));
    const TombleHandle handle = Open();
    ASSERT_TRUE(Write(handle, "Echo;late"));
    Clock::time_point start = Clock::now();
    const Reply reply = Read(handle, 1000);
    long elapsed = MsSince(start);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, platform::kErrorTimeout);
    EXPECT_EQ(reply.status, std::string("Time out\0", 9));
    EXPECT_EQ(reply.text, "Time out");
    EXPECT_TRUE(reply.parse.noStatus);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LE(elapsed, 1100);

    start = Clock::now();
    const Reply fresh = ReadFreshStatus(handle, 1000);
    elapsed = MsSince(start);
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.status, std::string("Time out\0", 9));
    EXPECT_GE(elapsed, 1000);
    EXPECT_LE(elapsed, 1100);

    // Once the printer answers again the link works, and the late answer never comes back as a reply.
    ASSERT_TRUE(control_.Delay(0));
    ASSERT_TRUE(Write(handle, "Echo;fresh"));
    const Reply next = Read(handle);
    ASSERT_TRUE(next.ok) << next.error;
    EXPECT_EQ(next.text, "fresh");
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, LateReplyIsNeverTakenForTheNextOne) {
    ASSERT_TRUE(control_.Delay(300));
    const TombleHandle handle = Open();
    ASSERT_TRUE(Write(handle, "Echo;late"));
    EXPECT_FALSE(Read(handle, 50).ok);
    // The late answer is on its way while the next command goes out.
    ASSERT_TRUE(Write(handle, "Echo;second"));
    const Reply reply = Read(handle, 5000);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.text, "second");
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, StopEventFromAnotherProcessEndsTheStatusRead) {
    ASSERT_TRUE(control_.Delay(5000));
    const std::string suffix = std::to_string(getpid());
    const std::string goName = "Local\\portmem-test-go-" + suffix;
    const std::string stopName = "Local\\portmem-test-stop-" + suffix;
    auto go = platform::Event::Create(goName, true, false);
    auto stop = platform::Event::Create(stopName, true, false);
    ASSERT_TRUE(go && stop);
    const TombleHandle handle = Open();

    kyvtest::ChildProcess signaller(kyvtest::TestsDir() + "/portmem_set_event", {goName, stopName, "200"});
    go->Set();
    const Clock::time_point start = Clock::now();
    const Reply fresh = ReadFreshStatus(handle, 10000, stop.get());
    const long elapsed = MsSince(start);
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.error, platform::kErrorOperationAborted);
    EXPECT_NE(fresh.text, "Time out");
    EXPECT_LT(elapsed, 2000);
    int exitCode = -1;
    EXPECT_TRUE(signaller.Wait(5000, &exitCode));
    EXPECT_EQ(exitCode, 0);

    // Signalled before the call: the call fails at once, whatever it is.
    const Clock::time_point again = Clock::now();
    EXPECT_FALSE(ReadFreshStatus(handle, 10000, stop.get()).ok);
    TombleEvent stops[] = {stop.get()};
    const std::string command = Command("Echo;x");
    EXPECT_FALSE(WriteTombleExEx(handle, command.data(), command.size(), 10000, stops, 1));
    EXPECT_EQ(GetTombleLastError(), platform::kErrorOperationAborted);
    EXPECT_LT(MsSince(again), 500);
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, ClosedPortAndDroppedLinkFailCleanly) {
    const std::string nothing = "127.0.0.1:" + std::to_string(ClosedPort());
    Clock::time_point start = Clock::now();
    EXPECT_EQ(OpenTombleEx1(nothing.c_str()), 0u);
    EXPECT_EQ(GetTombleLastError(), platform::kErrorConnectionRefused);
    EXPECT_LT(MsSince(start), 1000);

    // The printer drops the link before it answers.
    ASSERT_TRUE(control_.Delay(3000));
    const TombleHandle handle = Open();
    ASSERT_TRUE(Write(handle, "Echo;dropped"));
    // Once the emulator has taken the connection in.
    kyvemu::EmulatorState state;
    const Clock::time_point taken = Clock::now();
    while (control_.State(&state) && state.links == 0 && MsSince(taken) < 5000) {
        std::this_thread::yield();
    }
    int closed = 0;
    ASSERT_TRUE(control_.CloseLinks(&closed));
    EXPECT_EQ(closed, 1);
    start = Clock::now();
    const Reply reply = Read(handle, 10000);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, platform::kErrorNetnameDeleted);
    EXPECT_NE(reply.text, "Time out");
    EXPECT_LT(MsSince(start), 3000);

    // The next command connects again.
    ASSERT_TRUE(control_.Delay(0));
    ASSERT_TRUE(Write(handle, "Echo;again"));
    EXPECT_EQ(Read(handle).text, "again");

    // With the printer gone, testing the link fails.
    EXPECT_TRUE(WriteTomble(handle, nullptr, 0));
    ASSERT_TRUE(emulator_.Stop());
    EXPECT_FALSE(WriteTomble(handle, nullptr, 0));
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, BrokenFramesAndPrintersWithoutFrames) {
    const TombleHandle handle = Open();
    for (const char* fault : {"short", "marker", "session", "ext-marker"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(control_.SetExtensions({0x00000001}));
        ASSERT_TRUE(control_.Garbage(fault, 1));
        ASSERT_TRUE(Write(handle, "Echo;broken"));
        const Reply broken = Read(handle);
        // The answer is delivered: the status parse says the frame is not valid.
        ASSERT_TRUE(broken.ok) << broken.error;
        EXPECT_EQ(broken.text, "broken");
        EXPECT_FALSE(broken.parse.valid);
        EXPECT_FALSE(broken.parse.noStatus);
        // The link stays in step.
        ASSERT_TRUE(Write(handle, "Echo;whole"));
        const Reply whole = Read(handle);
        EXPECT_EQ(whole.text, "whole");
        EXPECT_TRUE(whole.parse.valid);
    }

    ASSERT_TRUE(control_.SetFrames(false));
    ASSERT_TRUE(Write(handle, "Echo;bare"));
    const Reply bare = Read(handle);
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(bare.text, "bare");
    EXPECT_EQ(bare.status, std::string("bare\0", 5));
    EXPECT_TRUE(bare.parse.noStatus);
    // Such a printer has no status to give: a fresh status fails at once, not at its time-out.
    const Clock::time_point start = Clock::now();
    const Reply fresh = ReadFreshStatus(handle, 3000);
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.error, platform::kErrorNetnameDeleted);
    EXPECT_LT(MsSince(start), 1000);
    CloseTomble(handle);
}

// Fresh statuses of one handle share one connection kept beside the link; when the printer ends it, the next
// reading connects again, and a reading that timed out never leaves its late answer for the next one.
TEST_F(PortmemEmulatorTest, FreshStatusesShareOneKeptConnection) {
    const TombleHandle handle = Open();
    ASSERT_TRUE(control_.SetSession(3));
    for (int i = 0; i < 3; ++i) {
        const Reply fresh = ReadFreshStatus(handle);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        EXPECT_EQ(fresh.parse.session, 3);
    }
    std::vector<kyvemu::EmulatorJournalEntry> journal;
    ASSERT_TRUE(control_.Journal(&journal));
    std::set<int> links;
    for (const auto& entry : journal) {
        EXPECT_EQ(entry.kind, "status");
        links.insert(entry.link);
    }
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_EQ(links.size(), 1u);

    ASSERT_TRUE(control_.CloseLinks());
    ASSERT_TRUE(control_.SetSession(4));
    Reply fresh = ReadFreshStatus(handle);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(fresh.parse.session, 4);

    ASSERT_TRUE(control_.Delay(600));
    fresh = ReadFreshStatus(handle, 300);
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.error, platform::kErrorTimeout);
    ASSERT_TRUE(control_.Delay(0));
    ASSERT_TRUE(control_.SetSession(5));
    // The late answer goes out when the delay is over: the printer's journal then holds its fifth status.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            return control_.Journal(&entries) && entries.size() >= 5u;
        },
        5000));
    fresh = ReadFreshStatus(handle);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(fresh.parse.session, 5);
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, ReplyLongerThanTheBufferIsCut) {
    const TombleHandle handle = Open();
    const std::string text(300, 'L');
    ASSERT_TRUE(Write(handle, "Echo;" + text));
    char buffer[64];
    uint32_t length = 0;
    ASSERT_TRUE(ReadTombleExEx(handle, buffer, sizeof buffer, &length, 5000, nullptr, 0));
    EXPECT_EQ(length, 63u);
    EXPECT_EQ(std::string(buffer), text.substr(0, 63));
    ASSERT_TRUE(Write(handle, "Echo;next"));
    EXPECT_EQ(Read(handle).text, "next");
    CloseTomble(handle);
}

TEST_F(PortmemEmulatorTest, LinksOfOneProcessTakeTurns) {
    const TombleHandle first = Open();
    const TombleHandle second = Open();
    ASSERT_TRUE(Write(first, "Echo;first"));
    std::atomic<bool> secondWritten{false};
    Clock::time_point secondWriteDone;
    std::thread other([&] {
        secondWritten = Write(second, "Echo;second");
        secondWriteDone = Clock::now();
    });
    // Until the first link has read its reply, the second cannot send.
    const Reply firstReply = Read(first);
    const Clock::time_point firstReadDone = Clock::now();
    other.join();
    ASSERT_TRUE(secondWritten);
    EXPECT_EQ(firstReply.text, "first");
    // The lock is let go inside the read, just before it returns: the second write may end a moment before
    // the first read's caller takes its time, never a noticeable time before.
    EXPECT_GE(secondWriteDone + std::chrono::milliseconds(20), firstReadDone);
    EXPECT_EQ(Read(second).text, "second");

    // A writer that never reads holds the printer for the bound at most.
    ASSERT_TRUE(Write(first, "Echo;unread"));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(Write(second, "Echo;after", 10000));
    const long waited = MsSince(start);
    EXPECT_GE(waited, PORTMEM_EXCHANGE_HOLD_MS - 100);
    EXPECT_LT(waited, PORTMEM_EXCHANGE_HOLD_MS + 1000);
    EXPECT_EQ(Read(second).text, "after");
    CloseTomble(first);
    CloseTomble(second);
}

TEST_F(PortmemEmulatorTest, TwoProcessesGetTheirOwnReplies) {
    const std::string client = kyvtest::TestsDir() + "/portmem_echo_client";
    kyvtest::ChildProcess a(client, {emulator_.Address(), "alpha", "60"});
    kyvtest::ChildProcess b(client, {emulator_.Address(), "beta", "60"});
    int codeA = -1;
    int codeB = -1;
    ASSERT_TRUE(a.Wait(30000, &codeA));
    ASSERT_TRUE(b.Wait(30000, &codeB));
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    std::vector<kyvemu::EmulatorJournalEntry> journal;
    ASSERT_TRUE(control_.Journal(&journal));
    size_t answered = 0;
    for (const auto& entry : journal) {
        answered += entry.kind == "command" && entry.answered ? 1 : 0;
    }
    EXPECT_EQ(answered, 120u);
}

TEST_F(PortmemEmulatorTest, OpenBySpoolerNameAndNamesThatLeadNowhere) {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = "Kyvern Test Driver";
    ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
    const struct {
        const char* port;
        const char* monitor;
        std::string address;
    } ports[] = {
        {"IP_emulator", sp::kMonitorTcp, emulator_.Address()},    {"IP_empty", sp::kMonitorTcp, ""},
        {"IP_badport", sp::kMonitorTcp, "127.0.0.1:70000"},       {"USB001", sp::kMonitorUsb, "USB001"},
        {"USB002", sp::kMonitorUsb, "/dev/no-such-printer-node"}, {"LPT1:", sp::kMonitorLocal, "LPT1:"},
    };
    for (const auto& p : ports) {
        sp::PortRecord port;
        port.name = p.port;
        port.monitor = p.monitor;
        port.address = p.address;
        ASSERT_EQ(sp::AddPortRecord(port), 0u) << p.port;
        sp::PrinterRecord printer;
        printer.name = std::string("Printer on ") + p.port;
        printer.driver = driver.name;
        printer.port = p.port;
        ASSERT_EQ(sp::AddPrinterRecord(printer), 0u) << p.port;
    }

    const TombleHandle handle = OpenTomble("Printer on IP_emulator");
    ASSERT_NE(handle, 0u) << GetTombleLastError();
    ASSERT_TRUE(Write(handle, "Echo;spooled"));
    EXPECT_EQ(Read(handle).text, "spooled");
    CloseTomble(handle);
    // OpenTombleEx1 takes the spooler name too (Windows-1252 or UTF-8 text alike).
    const TombleHandle byEx1 = OpenTombleEx1("Printer on IP_emulator");
    EXPECT_NE(byEx1, 0u);
    CloseTomble(byEx1);

    const struct {
        const char* name;
        uint32_t error;
    } failures[] = {
        {"No such printer", platform::kErrorInvalidPrinterName},
        {"", platform::kErrorInvalidParameter},
        {"Printer on IP_empty", platform::kErrorInvalidParameter},
        {"Printer on IP_badport", platform::kErrorInvalidParameter},
        {"Printer on USB001", platform::kErrorDeviceNotConnected}, // a device instance the table does not know
        {"Printer on USB002", platform::kErrorFileNotFound},
        {"Printer on LPT1:", platform::kErrorUnknownPort},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(OpenTomble(f.name), 0u);
        EXPECT_EQ(GetTombleLastError(), f.error);
    }
    EXPECT_EQ(OpenTomble(nullptr), 0u);
    EXPECT_EQ(OpenTombleEx1("not a host:12"), 0u);
    EXPECT_EQ(GetTombleLastError(), platform::kErrorInvalidParameter);

    // Handles that are no link.
    char buffer[16];
    uint32_t length = 0;
    EXPECT_FALSE(ReadTomble(12345, buffer, sizeof buffer, &length));
    EXPECT_EQ(GetTombleLastError(), platform::kErrorInvalidHandle);
    EXPECT_FALSE(WriteTomble(0, "x", 1));
    EXPECT_EQ(GetTombleLastError(), platform::kErrorInvalidHandle);

    // The failures went to the debug log, one line each.
    std::ifstream file(platform::LogFolder() + "/debug.log");
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("portmem: OpenTomble(\"No such printer\"): no printer of that name (1801)"), std::string::npos)
        << log;
}

// The printer's character node (a terminal) in its two forms: one channel, as a USB printer's node is, and with
// a status node beside it. Links of one process and of others take turns on the node as on TCP. A status
// reading while another link's command waits for its reply (as the centre service reads the status between a
// command and its reply) never takes that reply: beside the node it is a fresh reading on the status node; on
// one channel, where the printer answers nothing before that reply, it is the frame that came last on the node,
// at once and without a request to the printer, for a link of this process and of another alike.
namespace {

struct NodeForm {
    const char* name;
    bool statusNode;
};

void PrintTo(const NodeForm& form, std::ostream* out) {
    *out << form.name;
}

class PortmemTerminalNodeTest : public PortmemEmulatorTest, public testing::WithParamInterface<NodeForm> {
protected:
    size_t StatusRequests() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries));
        size_t count = 0;
        for (const auto& entry : entries) {
            count += entry.kind == "status" ? 1 : 0;
        }
        return count;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Forms, PortmemTerminalNodeTest,
                         testing::Values(NodeForm{"OneChannel", false}, NodeForm{"WithStatusNode", true}),
                         [](const testing::TestParamInfo<NodeForm>& form) { return std::string(form.param.name); });

TEST_P(PortmemTerminalNodeTest, ExchangesAndStatusesBesideThem) {
    const bool oneChannel = !GetParam().statusNode;
    const std::string node = root_.Path() + "/usb-pty";
    kyvemu::EmulatorProcessOptions options;
    options.extraArgs = {"--usb-pty", node};
    if (!oneChannel) {
        options.extraArgs.push_back("--usb-pty-status");
    }
    kyvemu::EmulatorProcess usb(options);
    ASSERT_TRUE(usb.Start()) << usb.LastError();
    ASSERT_TRUE(control_.Connect(usb.ControlPath())) << control_.LastError();
    ASSERT_TRUE(control_.SetSession(0x1234));

    const TombleHandle command = OpenTombleEx1(node.c_str());
    const TombleHandle status = OpenTombleEx1(node.c_str());
    ASSERT_NE(command, 0u) << GetTombleLastError();
    ASSERT_NE(status, 0u) << GetTombleLastError();
    {
        // Before any frame came on the node, one channel has no status to give while a command waits: the
        // reading times out, and the reply stays its command's.
        ASSERT_TRUE(Write(command, "Echo;first"));
        for (const TombleHandle reader : {status, command}) {
            const Reply early = ReadFreshStatus(reader, 300);
            EXPECT_EQ(early.ok, !oneChannel) << early.error;
            if (oneChannel) {
                EXPECT_EQ(early.error, platform::kErrorTimeout);
                EXPECT_EQ(early.text, PORTMEM_TIME_OUT_TEXT);
            }
        }
        EXPECT_EQ(Read(command).text, "first");
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Write(command, "Echo;r" + std::to_string(round)));
        const size_t asked = StatusRequests();
        const Clock::time_point start = Clock::now();
        const Reply fresh = ReadFreshStatus(status, 3000);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        EXPECT_EQ(fresh.text, "");
        EXPECT_TRUE(fresh.parse.valid);
        EXPECT_EQ(fresh.parse.session, 0x1234);
        if (oneChannel) {
            // The frame of the last answer, without waiting for the exchange (bounded far below its hold).
            EXPECT_EQ(StatusRequests(), asked);
            EXPECT_LT(MsSince(start), PORTMEM_EXCHANGE_HOLD_MS);
        } else {
            EXPECT_EQ(StatusRequests(), asked + 1);
        }
        // The command's own handle reads the same, and its reply stays for it.
        const Reply own = ReadFreshStatus(command, 3000);
        ASSERT_TRUE(own.ok) << own.error;
        EXPECT_EQ(own.parse.session, 0x1234);
        const Reply reply = Read(command);
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.text, "r" + std::to_string(round));
        EXPECT_TRUE(reply.parse.valid);
    }
    // No command waiting: the reading asks the printer, on the node itself when it is the one channel.
    ASSERT_TRUE(control_.SetSession(0x2345));
    const size_t asked = StatusRequests();
    const Reply idle = ReadFreshStatus(status, 3000);
    ASSERT_TRUE(idle.ok) << idle.error;
    EXPECT_EQ(idle.parse.session, 0x2345);
    EXPECT_EQ(StatusRequests(), asked + 1);

    // A command of another process waiting for its reply: the same.
    const std::string written = root_.Path() + "/pending.out";
    const std::string go = root_.Path() + "/pending.go";
    kyvtest::ChildProcess pending(kyvtest::TestsDir() + "/portmem_pending_writer", {node, "held", go}, {}, written);
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            std::ifstream file(written);
            std::string line;
            return std::getline(file, line) && line == "written";
        },
        30000));
    const size_t before = StatusRequests();
    const Reply beside = ReadFreshStatus(status, 3000);
    ASSERT_TRUE(beside.ok) << beside.error;
    EXPECT_EQ(beside.parse.session, 0x2345);
    EXPECT_EQ(StatusRequests(), oneChannel ? before : before + 1);
    std::ofstream(go).put('\n');
    int code = -1;
    ASSERT_TRUE(pending.Wait(30000, &code));
    EXPECT_EQ(code, 0) << "the other process's reply is its own";
    CloseTomble(status);

    // Another process on the same node at the same time: every reply is its own command's.
    const std::string client = kyvtest::TestsDir() + "/portmem_echo_client";
    kyvtest::ChildProcess other(client, {node, "other", "40"});
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Write(command, "Echo;mine-" + std::to_string(i)));
        EXPECT_EQ(Read(command).text, "mine-" + std::to_string(i));
    }
    code = -1;
    ASSERT_TRUE(other.Wait(30000, &code));
    EXPECT_EQ(code, 0);
    CloseTomble(command);
}
