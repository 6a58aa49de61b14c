// The program's command line and profiles: bad profiles and addresses fail clearly, a profile sets the
// state the wire shows, any loopback address serves, the journal file gets every entry.
#include "EmulatorFixture.h"

#include "ChildProcess.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

using emutest::ParseFrame;
using emutest::ParseRawStatus;
using emutest::ReplyText;

namespace {

// Runs the emulator as a child process and judges it by its exit code, error output, wire answers
// and journal file. A test fills an options struct, writes any profile it needs under a temporary
// root, and calls Start(), which returns false when the program refuses to serve. Exit code, port
// and address are read after that call. Nothing is started in a SetUp, so each test decides how
// many printers run.
class EmulatorProgram : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before a child process can open it. Writing a name again truncates the earlier text, as
    // the loop over bad profiles needs.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = root_.Path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    kyvtest::TempMachineRoot root_;
};

} // namespace

TEST_F(EmulatorProgram, BadProfilesEndWithCode3AndNameTheirFault) {
    // Limits are crossed by value or by form: 70000 is above the 16-bit maximum 65535, five
    // extensions are one over the four that fit, and "0011" has 4 of the 64 digits that 32 raw
    // bytes take.
    const struct {
        const char* text;
        const char* message;
    } kCases[] = {
        {"{ not json", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"colour": "blue"})", "unknown key \"colour\""},
        {R"({"status": {"flags": {"lid_open": true}}})", "unknown status flag \"status.flags.lid_open\""},
        {R"({"status": {"extensions": [1, 2, 3, 4, 5]}})", "at most 4"},
        {R"({"status": {"raw": "0011"}})", "64 hexadecimal digits"},
        {R"({"status": {"warning": "0xZZ"}})", "\"status.warning\" is not a number"},
        {R"({"session": 70000})", "\"session\" is out of range"},
        {R"({"identity": {"serial": 12}})", "\"identity.serial\" must be a text"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        kyvemu::EmulatorProcessOptions options;
        options.profile = WriteFile("bad.json", c.text);
        kyvemu::EmulatorProcess emulator(options);
        EXPECT_FALSE(emulator.Start());
        EXPECT_EQ(emulator.ExitCode(), 3);
        EXPECT_NE(emulator.ErrorOutput().find(c.message), std::string::npos) << emulator.ErrorOutput();
        EXPECT_NE(emulator.ErrorOutput().find("bad.json"), std::string::npos) << "the file is named";
    }
    kyvemu::EmulatorProcessOptions missing;
    missing.profile = root_.Path() + "/absent.json";
    kyvemu::EmulatorProcess emulator(missing);
    EXPECT_FALSE(emulator.Start());
    EXPECT_EQ(emulator.ExitCode(), 3);
    EXPECT_NE(emulator.ErrorOutput().find("cannot open"), std::string::npos);
}

TEST_F(EmulatorProgram, OnlyLoopbackAddressesAreServed) {
    // The last address is loopback but its port passes 65535, so it shares exit code 2 without
    // sharing the reason. The loop therefore checks the code alone; the message is checked below
    // on one address.
    for (const char* listen : {"10.1.2.3:9100", "0.0.0.0:0", "printer.example:9100", "127.0.0.1:99999"}) {
        SCOPED_TRACE(listen);
        kyvemu::EmulatorProcessOptions options;
        options.listen = listen;
        kyvemu::EmulatorProcess emulator(options);
        EXPECT_FALSE(emulator.Start());
        EXPECT_EQ(emulator.ExitCode(), 2);
    }
    kyvemu::EmulatorProcessOptions options;
    options.listen = "10.1.2.3:9100";
    kyvemu::EmulatorProcess emulator(options);
    EXPECT_FALSE(emulator.Start());
    EXPECT_NE(emulator.ErrorOutput().find("only loopback"), std::string::npos) << emulator.ErrorOutput();
}

TEST_F(EmulatorProgram, TwoPrintersShareAPortOnTheirOwnLoopbackAddresses) {
    kyvemu::EmulatorProcessOptions firstOptions;
    firstOptions.listen = "127.0.0.2:0";
    kyvemu::EmulatorProcess first(firstOptions);
    ASSERT_TRUE(first.Start()) << first.LastError();
    kyvemu::EmulatorProcessOptions secondOptions;
    secondOptions.listen = "127.0.0.3:" + std::to_string(first.Port());
    secondOptions.profile =
        WriteFile("second.json", R"({"identity": {"serial": "SECOND0001"}, "replies": {"Rip": "192.168.0.50"}})");
    kyvemu::EmulatorProcess second(secondOptions);
    ASSERT_TRUE(second.Start()) << second.LastError();
    EXPECT_EQ(second.Address(), "127.0.0.3:" + std::to_string(first.Port()));

    emutest::TestLink a, b;
    ASSERT_TRUE(a.Connect("127.0.0.2", first.Port()));
    ASSERT_TRUE(b.Connect("127.0.0.3", second.Port()));
    ASSERT_TRUE(a.SendCommand("Rsn"));
    ASSERT_TRUE(b.SendCommand("Rsn"));
    EXPECT_EQ(ReplyText(a.ReadAnswer()), "K0A1B2C3D4");
    EXPECT_EQ(ReplyText(b.ReadAnswer()), "SECOND0001");
    // Each answers its own address as its network address, unless its profile fixes another.
    ASSERT_TRUE(a.SendCommand("Rip"));
    ASSERT_TRUE(b.SendCommand("Rip"));
    EXPECT_EQ(ReplyText(a.ReadAnswer()), "127.0.0.2");
    EXPECT_EQ(ReplyText(b.ReadAnswer()), "192.168.0.50");
}

TEST_F(EmulatorProgram, AProfileSetsTheStateTheWireShowsAndTheJournalFileGetsEveryEntry) {
    kyvemu::EmulatorProcessOptions options;
    // Words can be JSON numbers or hexadecimal text: 524288 is 0x00080000. The info word is given
    // whole, while the two flags change single bits of other words.
    options.profile = WriteFile("profile.json", R"({
        "identity": {"model": "Kyvern QX200", "model_id": 8, "serial": "QX2000000123"},
        "status": {"info": "0x00200000", "extensions": [524288, "0x00800000"],
                   "flags": {"cover_open": true, "flip": false}},
        "session": 32773,
        "replies": {"Rrt;ref": "R5F008EAA"}
    })");
    options.journalFile = root_.Path() + "/journal.jsonl";
    kyvemu::EmulatorProcess emulator(options);
    ASSERT_TRUE(emulator.Start()) << emulator.LastError();

    emutest::TestLink link;
    ASSERT_TRUE(link.Connect(emulator.Host(), emulator.Port()));
    const struct {
        const char* command;
        const char* reply;
    } kReads[] = {
        {"Rtp", "Kyvern QX200"}, {"Rtp;d", "8"}, {"Rsn", "QX2000000123"}, {"Rfv", "F1301"}, {"Rrt;ref", "R5F008EAA"}};
    std::string answer;
    for (const auto& read : kReads) {
        ASSERT_TRUE(link.SendCommand(read.command));
        answer = link.ReadAnswer();
        EXPECT_EQ(ReplyText(answer), read.reply) << read.command;
    }
    auto raw = ParseRawStatus(answer);
    auto frame = ParseFrame(answer);
    ASSERT_TRUE(raw.valid && frame.valid);
    // 32773 is 0x8005, so a reader that took the session as signed 16 bits would give a negative
    // number.
    EXPECT_EQ(raw.session, 32773);
    EXPECT_EQ(raw.raw[9] & 0x02, 0x02) << "cover open";
    EXPECT_EQ(raw.raw[1] & 0x10, 0) << "flip-over module switched off";
    // Words are big-endian in the raw record: 0x00200000 fills bytes 4 to 7 with 00 20 00 00, so
    // byte 5 has 0x20 and byte 7 loses the 0x04 that the default profile sets.
    EXPECT_EQ(raw.raw[5] & 0x20, 0x20) << "info word from the profile (stand-by)";
    EXPECT_EQ(raw.raw[7] & 0x04, 0) << "a word given whole replaces the default's flags in it";
    EXPECT_EQ(raw.raw[1] & 0x42, 0x42) << "flags of the words not given stay as the default has them";
    EXPECT_EQ(frame.extCount, 2);
    EXPECT_EQ(frame.ext[1], 0x00800000u);

    // Stopping first means the file is read once the program has ended and can add nothing more.
    ASSERT_TRUE(emulator.Stop());
    std::ifstream in(options.journalFile);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(line.front(), '{');
        EXPECT_NE(line.find("\"kind\":\"command\""), std::string::npos) << line;
    }
    // One line for each of the five commands in kReads; connecting and stopping add none.
    EXPECT_EQ(lines, 5);
}

TEST_F(EmulatorProgram, TheDefaultProfileCanBePrintedAndLoadedBack) {
    std::string output;
    // The printed text goes back through the loader unchanged. An unknown key or a value out of
    // range ends the start with code 3, so a successful start shows that the loader takes what the
    // program prints.
    int code =
        kyvtest::RunProgram(kyvemu::EmulatorProcess::DefaultProgram(), {"--print-default-profile"}, 10000, &output);
    ASSERT_EQ(code, 0);
    kyvemu::EmulatorProcessOptions options;
    options.profile = WriteFile("default.json", output);
    kyvemu::EmulatorProcess emulator(options);
    EXPECT_TRUE(emulator.Start()) << emulator.LastError();
}
