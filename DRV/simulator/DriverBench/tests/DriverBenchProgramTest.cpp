// The DriverBench program as the print service and the spooler start it: encode with the service's command
// line, and the filter mode over a page-job folder writing the stream to standard output.
#include "TestImages.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

using namespace drvtest;

namespace {
// Runs the built program as a child process and judges it by its exit code, its messages and the
// files it writes. A test puts its input into a temporary folder, waits for the child with a time
// limit and then looks for tags in the stream. The exit code is 0 on success, 1 when the command
// line lacks an argument and 2 when the input cannot be used. Runs within a test build on each
// other, since later ones reuse files that earlier steps left, so their order matters.
std::string program() {
    return kyvtest::BinDir() + "/DriverBench";
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches count too. Counts
    // are compared because a plain find would not notice a second header or card.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A stored device mode: the 220 public bytes, then a private part holding the driver settings block.
std::vector<uint8_t> devMode(uint32_t fields, int16_t copies, int16_t duplex,
                             const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<uint8_t> content;
    for (const auto& p : settings) {
        content.insert(content.end(), p.first.begin(), p.first.end());
        content.push_back(0);
        content.insert(content.end(), p.second.begin(), p.second.end());
        content.push_back(0);
    }
    // One more zero ends the list, so a list without settings is still one byte long.
    content.push_back(0);
    // The 32 leading bytes and the 16-byte block header put the list at offset 48. The two
    // settings of the filter test make a list of 45 bytes, a private part of 93 and a device mode
    // of 313.
    std::vector<uint8_t> privatePart(32 + 16 + content.size(), 0);
    privatePart[8] = 32; // the settings block's offset
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = uint8_t(v >> (8 * i));
        }
    };
    put32(privatePart, 32 + 4, 0x4B593031);
    put32(privatePart, 32 + 8, 1);
    put32(privatePart, 32 + 12, uint32_t(content.size()));
    std::copy(content.begin(), content.end(), privatePart.begin() + 48);
    std::vector<uint8_t> bytes(220 + privatePart.size(), 0);
    // The offsets are those of the Windows DEVMODEW: its own size at 68, the private size at 70,
    // the field bits at 72. 220 fits in one byte, while the private size is split over two, low
    // byte first.
    bytes[68] = 220;
    bytes[70] = uint8_t(privatePart.size());
    bytes[71] = uint8_t(privatePart.size() >> 8);
    put32(bytes, 72, fields);
    // Only the low byte is stored, so copies and duplex have to lie between 0 and 255 here.
    bytes[86] = uint8_t(copies);
    bytes[94] = uint8_t(duplex);
    std::copy(privatePart.begin(), privatePart.end(), bytes.begin() + 220);
    return bytes;
}

std::vector<uint8_t> page() {
    return makeBmp24(1016, 648, [](int x, int) { return x < 500 ? Rgb{0, 0, 255} : Rgb{255, 255, 255}; });
}
} // namespace

class DriverBenchProgram : public ::testing::Test {
protected:
    kyvtest::TempMachineRoot root;
    TempFolder folder;
};

TEST_F(DriverBenchProgram, EncodesWithThePrintServiceCommandLine) {
    writeFile(folder.file("front.bmp"), page());
    // An option file gives a name on one line and its value on the next. This one ends its lines
    // with CR LF, the one in the filter test with LF alone.
    writeText(folder.file("settings.txt"), "GRibbonType\r\nRC_YMCKO\r\nIGMonoReaderType\r\nFILE\r\n");
    writeText(folder.file("job.prn"), "old content");
    int code = -1;
    kyvtest::ChildProcess child(
        program(), {"-e", "-o", folder.file("settings.txt"), "-f", folder.file("job.prn"), folder.file("front.bmp")});
    ASSERT_TRUE(child.Wait(30000, &code));
    EXPECT_EQ(code, 0);
    const std::string stream = toString(readFile(folder.file("job.prn")));
    // A backward search from position 0 can match only there, so this asks whether the stream
    // starts with these bytes.
    EXPECT_EQ(stream.rfind("\033Psync;1;0\r<HEADER>", 0), 0u) << "the destination was emptied first";
    EXPECT_EQ(count(stream, "<DUVO>"), 1u);
    EXPECT_NE(stream.find("<END>"), std::string::npos);

    std::string output;
    // Without -f the encoder has no destination, so it prints its usage and exits with 1.
    EXPECT_EQ(kyvtest::RunProgram(program(), {"-e", folder.file("front.bmp")}, 30000, &output), 1);
    EXPECT_NE(output.find("USAGE:"), std::string::npos);
}

TEST_F(DriverBenchProgram, FilterModeReadsAPageJobFolderAndWritesStandardOutput) {
    const std::string job = folder.file("7.pages");
    ASSERT_EQ(::mkdir(job.c_str(), 0700), 0);
    writeFile(job + "/page-0001.bmp", page());
    writeFile(job + "/page-0002.bmp", page());
    // Copies 2 and horizontal duplex in the public part; the ribbon and duplex type in the driver settings.
    writeFile(job + "/devmode.bin",
              devMode(0x100 | 0x1000, 2, 3, {{"GRibbonType", "RC_YMCKOS"}, {"GDuplexType", "DUPLEX_CC"}}));
    int code = -1;
    // No -f is given, so the stream goes to standard output, which is directed into stdout.prn.
    kyvtest::ChildProcess child(program(), {"-filter", job}, {}, folder.file("stdout.prn"));
    ASSERT_TRUE(child.Wait(30000, &code));
    EXPECT_EQ(code, 0);
    const std::string stream = toString(readFile(folder.file("stdout.prn")));
    EXPECT_EQ(count(stream, "<HEADER>"), 1u);
    EXPECT_EQ(count(stream, "<DOC Duplex=1>"), 1u);
    EXPECT_NE(stream.find("\033Pr;3;t\r"), std::string::npos);
    // Two pages fill the front and back of one card; two copies make 2 cards and 2 x 2 = 4 faces.
    EXPECT_EQ(count(stream, "<DUVO>"), 2u) << "one two-sided card, twice";
    EXPECT_EQ(count(stream, "<FACE>"), 4u);
    EXPECT_EQ(count(stream, "<END>"), 1u);

    // The device mode named by the variable, an option file, and a destination file.
    writeFile(folder.file("simplex.bin"), devMode(0x1000, 0, 1, {}));
    writeText(folder.file("options.txt"), "Duplex\nHORIZONTAL\nGDuplexType\nDUPLEX_CC\n");
    // The folder still holds its own devmode.bin with duplex and two copies. The file named by the
    // variable is used instead, and its simplex also wins over HORIZONTAL from the option file.
    kyvtest::ChildProcess second(program(),
                                 {"-filter", "-o", folder.file("options.txt"), "-f", folder.file("out.prn"), job},
                                 {{"KYVERN_DEVMODE", folder.file("simplex.bin")}});
    ASSERT_TRUE(second.Wait(30000, &code));
    EXPECT_EQ(code, 0);
    const std::string simplex = toString(readFile(folder.file("out.prn")));
    EXPECT_EQ(count(simplex, "<DOC Duplex=0>"), 1u) << "the job's device mode says simplex";
    // Two one-sided pages make two cards; the two copies in the folder's own device mode would
    // have made four.
    EXPECT_EQ(count(simplex, "<DUVO>"), 2u);

    // A page that is not a bitmap fails the job.
    writeText(job + "/page-0003.png", "not a bitmap");
    kyvtest::ChildProcess third(program(), {"-filter", job}, {}, folder.file("bad.prn"));
    ASSERT_TRUE(third.Wait(30000, &code));
    EXPECT_EQ(code, 2);
    std::string output;
    // A missing folder argument is an error of the command line, hence 1 and not the 2 of a failed
    // job.
    EXPECT_EQ(kyvtest::RunProgram(program(), {"-filter"}, 30000, &output), 1);
}

// Decoding what is no job stream fails with code 2 and says which file and why; a job stream decodes.
TEST_F(DriverBenchProgram, DecodeRefusesWhatIsNoJobStreamNamingTheFile) {
    writeFile(folder.file("front.bmp"), page());
    int code = -1;
    // none.txt is not created in this test: a missing option file does not stop the encoding,
    // which still exits with 0.
    kyvtest::ChildProcess child(
        program(), {"-e", "-o", folder.file("none.txt"), "-f", folder.file("job.prn"), folder.file("front.bmp")});
    ASSERT_TRUE(child.Wait(30000, &code));
    ASSERT_EQ(code, 0);
    std::string output;
    // When decoding, -f gives the start of the output names, so "card" leads to card_1_All.bmp.
    EXPECT_EQ(kyvtest::RunProgram(program(), {"-d", "-f", folder.file("card"), folder.file("job.prn")}, 30000, &output),
              0)
        << output;
    EXPECT_FALSE(readFile(folder.file("card_1_All.bmp")).empty());

    const std::vector<uint8_t> stream = readFile(folder.file("job.prn"));
    writeText(folder.file("notes.txt"), "Dear printer,\nthis is no job stream.\n");
    writeText(folder.file("empty.prn"), "");
    // The first half of a real stream begins like a job, so it gets a different message from the
    // text file and the empty file.
    writeFile(folder.file("cut.prn"), std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2));
    // Each reason starts with the quote that closes the file name, because the expected message is
    // joined from a fixed start, the name and the reason. missing.prn is not created, which gives
    // the system's own error text.
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {folder.file("missing.prn"), "\" cannot be opened: No such file or directory"},
        {folder.file("notes.txt"), "\" holds no card of a job stream"},
        {folder.file("empty.prn"), "\" holds no card of a job stream"},
        {folder.file("cut.prn"), "\" is no whole job stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kyvtest::RunProgram(program(), {"-d", "-f", folder.file("out"), c.file}, 30000, &output), 2)
            << c.file;
        EXPECT_NE(output.find("ERROR: load input file failed: \"" + c.file + c.reason), std::string::npos) << output;
    }
}
