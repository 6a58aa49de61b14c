// KyvCom against the virtual card printer: spooler printers on a TCP port of an emulator that listens on a
// loopback address of its own at port 9100, and the same printer reached directly as a network printer.
#include "LoopbackEmulator.h"
#include "TempMachineRoot.h"
#include "ToolRunner.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

using namespace platform;
using namespace platform::spooler;
using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

// It begins with "Kyvern", so the tool also finds this printer when no name is given.
constexpr const char* kDriver = "Kyvern Duvo Card Printer";
constexpr const char* kPrinter = "Card Printer";
constexpr const char* kFirmwareVersion = "F1301"; // the emulator's default "Rfv" answer
// The path that "-rsync" leads to for kPrinter; both must change together if the printer is
// renamed.
const std::string kSyncKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Card Printer\\Sync";

// Each test gets a fresh fixture with its own machine root, emulator and printer, so records, jobs
// and registry values do not pass from one test to the next.
class KyvComPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        // The emulator has to run before the printer is added, because the port record takes its
        // address.
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        DriverRecord driver;
        driver.name = kDriver;
        driver.manufacturer = "Kyvern";
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        AddTcpPrinter(kPrinter, kDriver, emulator_.Address());
        folder_ = root_.Path() + "/files";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    }

    // Adds the port before the printer that refers to it. The port is called "IP_" plus the
    // printer's name, so two printers never share one, and a test that adds a printer again under
    // the same name must first delete that port too.
    static void AddTcpPrinter(const std::string& name, const std::string& driver, const std::string& address,
                              uint32_t extraAttributes = 0) {
        PortRecord port;
        port.name = "IP_" + name;
        port.monitor = kMonitorTcp;
        port.address = address;
        ASSERT_EQ(AddPortRecord(port), kErrorSuccess);
        PrinterRecord printer;
        printer.name = name;
        printer.driver = driver;
        printer.port = port.name;
        // Added to the attributes a new record starts with, which stay set.
        printer.attributes |= extraAttributes;
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    }

    // Holds one job in the printer's queue: the printer works offline, so nothing delivers it.
    static void QueueHeldJob(const std::string& printer) {
        ASSERT_EQ(ChangePrinterAttributes(printer, kAttributeWorkOffline, 0), kErrorSuccess);
        uint32_t jobId = 0;
        ASSERT_EQ(SubmitRawJob(printer, "held", std::vector<uint8_t>{'x'}, &jobId), kErrorSuccess);
        uint32_t count = 0;
        ASSERT_EQ(CountPendingJobs(printer, &count), kErrorSuccess);
        // Shows that the job is really waiting; with an empty queue the tests for a busy printer
        // would prove nothing.
        ASSERT_EQ(count, 1u);
    }

    // Journal entries of one kind from fromSeq on, waiting until at least `count` are there.
    std::vector<kyvemu::EmulatorJournalEntry> Entries(const std::string& kind, size_t count = 1) {
        std::vector<kyvemu::EmulatorJournalEntry> found;
        emulator_.Control().WaitForJournal(
            [&](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                // The condition may run several times over the journal. Each run starts from an
                // empty list, or entries seen before would be counted twice.
                found.clear();
                for (const auto& e : entries) {
                    if (e.kind == kind) {
                        found.push_back(e);
                    }
                }
                // With a count of 0 this holds at the first look, so the call returns what is
                // there without waiting.
                return found.size() >= count;
            },
            5000);
        // If the wait runs out, the entries found so far are returned; callers see the shortage in
        // the size they check.
        return found;
    }

    // The commands the printer received, in order.
    std::vector<std::string> Commands() {
        // Reads the journal once and does not wait. Where the tool can end before the printer has
        // its data, a test calls Entries first.
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(emulator_.Control().Journal(&entries));
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }

    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. If the
    // value cannot be read, the failure is recorded and the data returned is whatever the call
    // left.
    std::vector<uint8_t> SyncData() {
        registry::ValueType type = registry::ValueType::None;
        std::vector<uint8_t> data;
        EXPECT_EQ(registry::GetValue(registry::Root::LocalMachine, kSyncKey, "data", &type, &data), kErrorSuccess);
        return data;
    }

    // Takes the content as a string with its own length, so it can hold zero bytes, and returns
    // the full path for the command line.
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(tooltest::WriteFileBytes(path, bytes));
        return path;
    }

    // Declared ahead of the emulator, so it is created first and destroyed last.
    kyvtest::TempMachineRoot root_;
    tooltest::LoopbackEmulator emulator_;
    std::string folder_;
};

} // namespace

TEST_F(KyvComPrinterTest, CommandToTheNamedPrinterPrintsItsReply) {
    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "Rfv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The tool adds one line end to the reply, which has none itself.
    EXPECT_EQ(r.out, std::string(kFirmwareVersion) + "\n");

    // A reply shorter than the command: only the reply's bytes; the time-out option and the other open call.
    r = RunTool("KyvCom", {"-t5000", "-usbprint", "-p" + std::string(kPrinter), "Echo;A"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "A\n");
    // Each run sent its command exactly once.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rfv", "Echo;A"}));
}

// The two other drivers fail the prefix test in different ways: "Generic Text Only" has another
// name, "kyvern lower case" only the wrong case.
TEST_F(KyvComPrinterTest, WithoutANameTheFirstSuitePrinterIsUsed) {
    DriverRecord other;
    other.name = "Generic Text Only";
    ASSERT_EQ(AddDriverRecord(other), kErrorSuccess);
    DriverRecord lowerCase;
    lowerCase.name = "kyvern lower case";
    ASSERT_EQ(AddDriverRecord(lowerCase), kErrorSuccess);
    // Removed and added again behind the others, so that the enumeration meets the others first.
    ASSERT_EQ(DeletePrinterRecord(kPrinter), kErrorSuccess);
    // The port has to go as well, since AddTcpPrinter adds "IP_Card Printer" anew and expects that
    // to succeed.
    ASSERT_EQ(DeletePortRecord("IP_Card Printer"), kErrorSuccess);
    // The other printers point to an address where no emulator was started. If the tool chose one
    // of them, the firmware version could not come back.
    const std::string nowhere = tooltest::RandomLoopbackHost() + ":9100";
    AddTcpPrinter("Office", other.name, nowhere);
    AddTcpPrinter("Lower", lowerCase.name, nowhere);
    AddTcpPrinter(kPrinter, kDriver, emulator_.Address());

    ToolResult r = RunTool("KyvCom", {"Rfv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kFirmwareVersion) + "\n");

    // Two printers are still installed, but neither has a suite driver, so the search ends empty.
    // The banner then goes to the standard output and the error alone to the error output.
    ASSERT_EQ(DeletePrinterRecord(kPrinter), kErrorSuccess);
    r = RunTool("KyvCom", {"Rfv"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.out.find("KyvCom - Kyvern Printer Communication Tool"), std::string::npos);
    EXPECT_NE(r.out.find("Revision: 3.14.1.89"), std::string::npos);
    EXPECT_EQ(r.err, "No Kyvern Printer detected\n");
}

TEST_F(KyvComPrinterTest, NetworkPrinterCommandAndRead) {
    // The option takes the host without a port.
    ToolResult r = RunTool("KyvCom", {"-i", emulator_.Host(), "Rfv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kFirmwareVersion) + "\n");
    EXPECT_EQ(Commands(), std::vector<std::string>{"Rfv"});

    // "-read" sends nothing and keeps its side open: the emulator answers only a command or a closed side, so
    // it says nothing, and the read ends with its time-out.
    r = RunTool("KyvCom", {"-i" + emulator_.Host(), "-t", "300", "-read"});
    EXPECT_EQ(r.exitCode, 7) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no answer within 300 ms"), std::string::npos) << r.err;
    // Still only the command of the first run, which shows that the read sent nothing.
    EXPECT_EQ(Commands(), std::vector<std::string>{"Rfv"});

    // Nobody at the address, and an address that is none.
    r = RunTool("KyvCom", {"-i", tooltest::RandomLoopbackHost(), "Rfv"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_NE(r.err.find("cannot connect"), std::string::npos) << r.err;
    // 300 is above 255, the highest value of an IPv4 part. The exit code is the same as for a host
    // that does not answer.
    r = RunTool("KyvCom", {"-i", "300.1.2.3", "Rfv"});
    EXPECT_EQ(r.exitCode, 7);
}

TEST_F(KyvComPrinterTest, FirmwareFileArrivesWithAChecksumThePrinterVerifies) {
    // Data with CR, ESC and zero in it, whose checksum is CR.
    std::string data;
    // 37 is odd, so any 256 steps in a row give every byte value once (0, 37, 74, ...). 3000 bytes
    // therefore hold each value at least 11 times, CR, ESC and zero among them.
    for (int i = 0; i < 3000; ++i) {
        data += static_cast<char>((i * 37) & 0xFF);
    }
    // The length is given because a string built from the literal alone would stop at the zero
    // byte.
    data += std::string("\r\x1b\0", 3);
    uint8_t sum = 0;
    for (unsigned char c : data) {
        sum ^= c;
    }
    // The last byte forces the checksum: XOR over all bytes becomes sum ^ (sum ^ 0x0D) = 0x0D. The
    // data is now 3000 + 3 + 1 = 3004 bytes long, so the header reads "Df;3004;". A printer that
    // took CR for the end of a block would go wrong at the checksum.
    data += static_cast<char>(sum ^ 0x0D);
    const std::string firmware = File("fw.bin", data);

    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "-f", firmware});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<kyvemu::EmulatorJournalEntry> blocks = Entries("data");
    // Must be fatal, because the lines below index the first entry.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "Df;" + std::to_string(data.size()) + ";");
    EXPECT_EQ(blocks[0].dataLength, data.size());
    EXPECT_TRUE(blocks[0].complete);
    EXPECT_NE(blocks[0].note.find("checksum data"), std::string::npos) << blocks[0].note;
    EXPECT_EQ(blocks[0].reply, "OK");

    // The targeted form: "Dfs;" size ";1;", the data, CR and ".".
    r = RunTool("KyvCom", {"-p", kPrinter, "-d1" + firmware});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The journal still holds the block of the first run, so two are awaited and the new one is at
    // index 1.
    blocks = Entries("data", 2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].text, "Dfs;" + std::to_string(data.size()) + ";1;");
    EXPECT_EQ(blocks[1].note, "target 1");
    kyvemu::EmulatorState state;
    ASSERT_TRUE(emulator_.Control().State(&state));
    // Both forms count as a download.
    EXPECT_EQ(state.firmwareDownloads, 2u);
    // The trailing "." of each block was framing, not garbage.
    EXPECT_TRUE(Entries("garbage", 0).empty());
}

TEST_F(KyvComPrinterTest, FirmwareBlockToAnOutputFileAndFileErrors) {
    const std::string firmware = File("fw.bin", std::string("\x05\x06\x07", 3));
    const std::string out = folder_ + "/out.prn";
    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "-f", firmware, "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The checksum is 5 ^ 6 ^ 7 = 4, the \x04 in the text. The length is 1 (ESC) + 5 ("Df;3;") + 3
    // (data) + 4 (";", checksum, CR, ".") = 13. The literal is split after \x1b because "D" and
    // "f" are hexadecimal digits and would be read as part of the escape.
    EXPECT_EQ(tooltest::ReadFileBytes(out), std::string("\x1b"
                                                        "Df;3;\x05\x06\x07;\x04\r.",
                                                        13));
    kyvemu::EmulatorState state;
    ASSERT_TRUE(emulator_.Control().State(&state));
    // With an output file the printer gets neither the block nor a command.
    EXPECT_EQ(state.firmwareDownloads, 0u);
    EXPECT_TRUE(Commands().empty());

    // An empty message stands for the usage text, which is only searched for; any other message
    // must be the whole error output.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string empty = File("empty.bin", "");
    // The file errors all end with 5, even the empty print file that is announced as a warning.
    // Exit code 2 covers an unknown option, no arguments at all, and a printer named without
    // anything to do.
    const Case cases[] = {
        {{"-p", kPrinter, "-f", folder_ + "/missing.bin"},
         5,
         "Error: can't open firmware file (" + folder_ + "/missing.bin)\n"},
        {{"-p", kPrinter, "-f", empty}, 5, "Error: the size of the firmware file is null\n"},
        {{"-p", kPrinter, "-f", firmware, "-o", folder_ + "/no/such/dir/out.prn"},
         5,
         "Error: can't open output file (" + folder_ + "/no/such/dir/out.prn)\n"},
        {{"-p", kPrinter, "-b", empty}, 5, "Warning: null size file\n"},
        {{"-p", kPrinter, "-b", folder_ + "/missing.prn"}, 5, "Error: can't open file (" + folder_ + "/missing.prn)\n"},
        {{"-x"}, 2, ""},
        {{}, 2, ""},
        {{"-p", kPrinter}, 2, ""},
    };
    for (const Case& c : cases) {
        r = RunTool("KyvCom", c.args);
        // One case has no arguments, and back() on an empty vector is undefined.
        EXPECT_EQ(r.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args.back());
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, c.message);
        } else {
            EXPECT_NE(r.err.find("USAGE: KyvCom"), std::string::npos);
        }
    }
}

TEST_F(KyvComPrinterTest, PrintFileZeroBlockAndStatus) {
    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "-b", File("job.prn", "\x1bRfv\r")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Waits until the job has reached the printer, so that the next line does not read the journal
    // too early.
    EXPECT_EQ(Entries("command").size(), 1u);
    // The journal gives the command without the ESC before it and the CR after it.
    EXPECT_EQ(Commands(), std::vector<std::string>{"Rfv"});

    r = RunTool("KyvCom", {"-p", kPrinter, "-sendblk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // A word whose four bytes all differ, so the output also shows their order: highest byte
    // first, "01 02 03 04".
    ASSERT_TRUE(emulator_.Control().SetWord("error", 0x01020304));
    r = RunTool("KyvCom", {"-p", kPrinter, "-status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Two-digit lower-case hexadecimal bytes, each followed by a space, on one line; the error word in them.
    ASSERT_GE(r.out.size(), 4u);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_NE(r.out.find("01 02 03 04 "), std::string::npos) << r.out;
    // Each byte takes three characters, so the steps land on the first digit of each. The bound
    // leaves out the line end: for "01 02 \n", 7 characters, i is 0 and 3, and 6 stops the loop.
    for (size_t i = 0; i + 1 < r.out.size(); i += 3) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(r.out[i])) && r.out[i + 2] == ' ') << r.out;
    }
}

TEST_F(KyvComPrinterTest, QueuedJobsEndEveryOperationButTheStatusWithEight) {
    QueueHeldJob(kPrinter);
    // Data that could be sent as it stands, so the reset further down can come only from the busy
    // queue.
    ASSERT_EQ(registry::SetBinary(registry::Root::LocalMachine, kSyncKey, "data", {0x1b, 'R', 'f', 'v', 0x0d}),
              kErrorSuccess);

    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "Rfv"});
    EXPECT_EQ(r.exitCode, 8);
    // The tool does not give up at once; it spends the better part of a second or more before it
    // reports the job.
    EXPECT_GE(r.elapsedMs, 900);
    EXPECT_NE(r.err.find("print job"), std::string::npos) << r.err;

    // The Sync key's data was not sent: it is reset to one zero byte.
    r = RunTool("KyvCom", {"-p", kPrinter, "-rsync"});
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_EQ(SyncData(), std::vector<uint8_t>{0});

    r = RunTool("KyvCom", {"-p", kPrinter, "-status"});
    // The status is answered although the job still waits. The journal then shows that none of the
    // three runs sent a command.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Commands().empty());

    // A printer the spooler does not know is no busy printer: it is refused as no printer (3), by its name.
    r = RunTool("KyvCom", {"-p", "No Such Printer", "Rfv"});
    EXPECT_EQ(r.exitCode, 3);
    // rfind with position 0 tests only the start of the text; the list of printer names that
    // follows is left open.
    EXPECT_EQ(r.err.rfind("Error: no printer \"No Such Printer\" on this machine (1801); its printers: \"", 0), 0u)
        << r.err;
}

TEST_F(KyvComPrinterTest, RegistryDataIsSentUnchanged) {
    ASSERT_EQ(registry::SetBinary(registry::Root::LocalMachine, kSyncKey, "data", {0x1b, 'R', 'f', 'v', 0x0d}),
              kErrorSuccess);
    ToolResult r = RunTool("KyvCom", {"-p", kPrinter, "-rsync"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Entries("command").size(), 1u);
    // After a successful send the data stays as it was; only data that could not be sent is
    // replaced by a zero byte.
    EXPECT_EQ(SyncData(), (std::vector<uint8_t>{0x1b, 'R', 'f', 'v', 0x0d}));

    ASSERT_EQ(registry::SetBinary(registry::Root::CurrentUser, "Software\\KyvComTest", "data",
                                  {0x1b, 'E', 'c', 'h', 'o', ';', 'U', 0x0d}),
              kErrorSuccess);
    r = RunTool("KyvCom", {"-p", kPrinter, "-rHKEY_CURRENT_USER\\Software\\KyvComTest"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Called only to wait until the second command is in the journal; the result is not needed.
    Entries("command", 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rfv", "Echo;U"}));

    // A text that names no key and a well-formed key that does not exist end with the same code.
    EXPECT_EQ(RunTool("KyvCom", {"-p", kPrinter, "-rFOO"}).exitCode, 1);
    EXPECT_EQ(RunTool("KyvCom", {"-p", kPrinter, "-rHKEY_CURRENT_USER\\Software\\NoSuchKey"}).exitCode, 1);
}

TEST_F(KyvComPrinterTest, SyncDataThatCannotBeSentIsReset) {
    const std::string nowhere = tooltest::RandomLoopbackHost() + ":9100";
    // The spooler knows this printer, so the name is accepted and the failure comes only when the
    // connection is opened.
    AddTcpPrinter("Unplugged", kDriver, nowhere);
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Unplugged\\Sync";
    ASSERT_EQ(registry::SetBinary(registry::Root::LocalMachine, key, "data", {0x1b, 'R', 'f', 'v', 0x0d}),
              kErrorSuccess);

    ToolResult r = RunTool("KyvCom", {"-p", "Unplugged", "-rsync"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Error: communication with printer broken (open)\n");
    registry::ValueType type = registry::ValueType::None;
    std::vector<uint8_t> data;
    // The value must still exist: the reset overwrites it with one zero byte of type Binary and
    // does not delete it.
    ASSERT_EQ(registry::GetValue(registry::Root::LocalMachine, key, "data", &type, &data), kErrorSuccess);
    EXPECT_EQ(type, registry::ValueType::Binary);
    EXPECT_EQ(data, std::vector<uint8_t>{0});

    r = RunTool("KyvCom", {"-p", "Unplugged", "Rfv"});
    EXPECT_EQ(r.exitCode, 3);
    // The text in brackets tells which open call failed: a command goes through another one than
    // "-rsync" and "-sendblk".
    EXPECT_EQ(r.err, "Error: communication with printer broken (OpenTomble)\n");
    r = RunTool("KyvCom", {"-p", "Unplugged", "-sendblk"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Error: communication with printer broken (open)\n");
}
