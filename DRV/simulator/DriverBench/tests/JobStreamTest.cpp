// The job stream the encoder writes, byte by byte around the panels, and the document flow.
#include "TestImages.h"

#include "DriverBenchApp.h"
#include "adapter/COemPDEV.h"
#include "adapter/UniDriverAdapter.h"
#include "infra/EngineClock.h"
#include "infra/Trace.h"
#include "options/ExternalInterSettings.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace drvtest;

namespace {
// The clock is held at this value, which the header carries as Ppws;1700000000, so the stream can
// be compared byte by byte.
constexpr uint64_t kTime = 1700000000;

std::string cmd(const std::string& text) {
    return "\033" + text + "\r";
}
std::string sync(int n, int state) {
    return cmd("Psync;" + std::to_string(n) + ";" + std::to_string(state));
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Runs the whole encoder in process on files in a temporary folder. The clock setting is shared by
// the process, so TearDown clears it; otherwise later tests would see the fixed time.
class DriverBenchEncoder : public ::testing::Test {
protected:
    void SetUp() override {
        kyvgdi::EngineClock::set([] { return kTime; });
    }
    void TearDown() override { kyvgdi::EngineClock::set(nullptr); }

    // Runs the command line in process; returns its code, the stream in *stream.
    int encode(const std::string& options, const std::vector<std::vector<uint8_t>>& pages, std::string* stream,
               std::string* messages = nullptr) {
        // The pages are added last, as page0.bmp, page1.bmp and so on, in the order in which they
        // go onto the cards.
        std::vector<std::string> args = {"DriverBench",         "-e", "-o", folder.file("options.txt"), "-f",
                                         folder.file("out.prn")};
        writeText(folder.file("options.txt"), options);
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string name = folder.file("page" + std::to_string(i) + ".bmp");
            writeFile(name, pages[i]);
            args.push_back(name);
        }
        std::ostringstream out, err;
        // The stream is read back whatever the code is, so a test can look at what a failed run
        // had already written.
        const int code = driverbench::DriverBenchApp(out, err).run(args);
        *stream = toString(readFile(folder.file("out.prn")));
        if (messages != nullptr) {
            *messages = out.str();
        }
        return code;
    }

    TempFolder folder;
};

// A page of card size in one colour, white by default, with a red patch of 100 x 50 dots that puts
// colour ink even on a black or white page.
std::vector<uint8_t> card(Rgb colour = Rgb{255, 255, 255}) {
    return makeBmp24(1016, 648, [colour](int x, int y) { return x < 100 && y < 50 ? Rgb{255, 0, 0} : colour; });
}
} // namespace

// The stream is checked from both ends: the fixed document and card heads, then the fixed card and
// document tails. What is left between them must be the panels.
TEST_F(DriverBenchEncoder, ColourCardWithDefaultOptions) {
    std::string stream, messages;
    ASSERT_EQ(encode("", {card()}, &stream, &messages), 0);
    EXPECT_NE(messages.find("load options file failed ... default options selected"), std::string::npos)
        << "an empty option file is not loaded";
    const std::string head = sync(1, 0) + "<HEADER>" + cmd("Psmgr;1") + cmd("Ppws;" + std::to_string(kTime)) +
                             cmd("Pcla;1") + cmd("Psid;2") + cmd("Pr;0;t") + cmd("Pwres;300;300;0") + cmd("Psk;10") +
                             cmd("Piqla;a;d") + cmd("Peoic;k;D") + cmd("Psync;2") + "</HEADER>" + sync(12, 1) +
                             "<OPTION Dpi=300x300>" + sync(13, 0) + "</OPTION>" + sync(3, 1) + "<DOC Duplex=0>" +
                             sync(3, 0);
    const std::string cardHead = sync(5, 1) + "<DUVO>" + sync(5, 0) + cmd("Ss") + cmd("Mr;s") + sync(9, 1) + "<FACE>" +
                                 sync(9, 0) + cmd("Sr") + cmd("Pc;a;=;10") + cmd("Pl;a;=;10") + cmd("Pc;k;=;10") +
                                 cmd("Pc;o;=;10");
    const std::string cardTail =
        sync(10, 1) + "</FACE>" + sync(10, 0) + cmd("Se") + sync(6, 1) + "</DUVO>" + sync(6, 0);
    const std::string docTail =
        sync(4, 1) + "</DOC>" + sync(4, 0) + cmd("Pcla;0") + cmd("Psid;0") + sync(11, 1) + "<END>" + sync(11, 0);
    ASSERT_EQ(stream.compare(0, head.size() + cardHead.size(), head + cardHead), 0) << stream.substr(0, 400);
    // Has to stop the test when the stream is too short: the sizes are unsigned, and the
    // subtractions below would wrap around.
    ASSERT_GT(stream.size(), head.size() + cardHead.size() + cardTail.size() + docTail.size());
    EXPECT_EQ(stream.substr(stream.size() - cardTail.size() - docTail.size()), cardTail + docTail);

    // Between them: the colour invariants, then one binary section with the three 7-bit colour panels.
    const std::string panels =
        stream.substr(head.size() + cardHead.size(),
                      stream.size() - head.size() - cardHead.size() - cardTail.size() - docTail.size());
    const size_t binary = panels.find("<BINARY Size=");
    ASSERT_NE(binary, std::string::npos);
    // rfind() from position 0 can match at the start alone, so this checks that the text begins
    // with Pida.
    EXPECT_EQ(panels.substr(0, binary).rfind("\033Pida;", 0), 0u) << panels.substr(0, binary);
    // One panel command is 10 bytes for ESC Db;y;128; then 7 bits a dot, 1016 x 648 / 8 x 7 =
    // 576072 bytes, and one closing byte: 576083 in all. The section holds two of them, yellow and
    // magenta, so its size is 1152166.
    const size_t command = 10 + 1016 * 648 / 8 * 7 + 1;
    // Red ink is magenta and yellow: the cyan plane is blank and skipped.
    EXPECT_EQ(panels.substr(binary), "<BINARY Size=" + std::to_string(2 * command) + ">" +
                                         panels.substr(panels.find("\033Db;y;128;"), 2 * command) + "</BINARY>");
    EXPECT_EQ(panels.find("\033Db;m;128;"), panels.find("\033Db;y;128;") + command);
    EXPECT_EQ(count(panels, "\033Db;"), 2u);
}

// The option file here starts with a byte order mark and blank lines and has CRLF line ends,
// unlike the plain LF of the other tests. It must still load as pairs of a key line and a value
// line.
TEST_F(DriverBenchEncoder, OptionsChangeTheHeaderAndPassthroughFollowsItsMode) {
    std::string stream;
    ASSERT_EQ(encode("\xEF\xBB\xBF\r\n\r\nIGSendPrintStatusDisableMode\r\nON\r\nIGSendSpoolerSession\r\nOFF\r\n"
                     "GMagCoercivity\r\nLOCO\r\nGMagT1Encoding\r\nISO1\r\nIGSendIQLA\r\nON\r\n"
                     "passthrough\r\n[CH,15000,O]X|[CH,15000,A]Y\r\nGRibbonType\r\nRC_YMCKOS\r\n",
                     {card(), card()}, &stream),
              0);
    const std::string head = sync(1, 0) + "<HEADER>" + cmd("Psmgr;1") + cmd("Ppws;" + std::to_string(kTime)) +
                             cmd("Pps;0;n") + cmd("Pr;3;t") + cmd("Pwres;300;300;3") + cmd("Psk;10") +
                             cmd("Piqla;a;e") + cmd("Piqla;10;10;10;10;10;10") + cmd("Pmc;l") + cmd("Pmt;1;1");
    EXPECT_EQ(stream.compare(0, head.size(), head), 0) << stream.substr(0, 300);
    // Searched for in the whole stream, because the default job carries Pcla and Psid in its head
    // and again, set to 0, in its tail.
    EXPECT_EQ(stream.find("Pcla"), std::string::npos);
    EXPECT_EQ(stream.find("Psid"), std::string::npos);
    EXPECT_EQ(count(stream, "<HEADER>"), 1u);
    EXPECT_EQ(count(stream, "<DUVO>"), 2u);
    // The structural "Ss" comes before the option entries of its key; X only in the first card.
    EXPECT_EQ(count(stream, cmd("Ss") + cmd("Y") + cmd("X") + cmd("Mr;s")), 1u);
    // The first card has X between Y and Mr;s, so this text can match the second card alone.
    EXPECT_EQ(count(stream, cmd("Ss") + cmd("Y") + cmd("Mr;s")), 1u);
    EXPECT_NE(stream.find(cmd("Psp;3")), std::string::npos) << "short panel measured for RC_YMCKOS";
}

TEST_F(DriverBenchEncoder, DuplexDocumentsTakeTwoPagesACard) {
    std::string stream;
    ASSERT_EQ(encode("Duplex\nHORIZONTAL\nGDuplexType\nDUPLEX_CC\n", {card(), card(), card()}, &stream), 0);
    EXPECT_EQ(count(stream, "<DOC Duplex=1>"), 1u);
    EXPECT_EQ(count(stream, "<DUVO>"), 2u);
    EXPECT_EQ(count(stream, "<FACE>"), 3u);
    EXPECT_EQ(count(stream, cmd("Sv")), 1u) << "the first card has a back face, the second only a front face";
    // The inner find() gives the first card, and the search goes on one character later. No Sv
    // from the second card on means that the one counted above belongs to the first.
    const size_t secondCard = stream.find("<DUVO>", stream.find("<DUVO>") + 1);
    EXPECT_EQ(stream.find(cmd("Sv"), secondCard), std::string::npos);
}

TEST_F(DriverBenchEncoder, MonochromeFaceAndBlackManagement) {
    std::string stream;
    ASSERT_EQ(encode("GRibbonType\nRM_KO\n", {card(Rgb{0, 0, 0})}, &stream), 0);
    EXPECT_EQ(count(stream, "\033Db;k;2;"), 1u) << "a monochrome face carries the black section";
    EXPECT_EQ(count(stream, "\033Db;y;"), 0u);
    ASSERT_EQ(encode("FBlackManagement\nALLBLACKPOINT\nGMonoPanelManagement\nAUTO\n", {card(Rgb{0, 0, 0})}, &stream),
              0);
    EXPECT_EQ(count(stream, "<BINARY Size="), 2u) << "colour and black sections";
    // The order is colour panel, black extent, black panel. A text that is not found gives npos,
    // the largest value, and so fails on the left side of a comparison.
    EXPECT_LT(stream.find("\033Db;y;"), stream.find(cmd("Psplc;k;x;s;3")));
    EXPECT_LT(stream.find(cmd("Psplc;k;x;s;3")), stream.find("\033Db;k;2;"));
    ASSERT_EQ(encode("FOverlayManagement\nFULLVARNISH\n", {card()}, &stream), 0);
    EXPECT_EQ(count(stream, "\033Db;o;2;"), 1u);
}

// Each bad page follows a good one, so a card is already written when the run fails. That card
// stays in the stream, but the closing <END> is left out.
TEST_F(DriverBenchEncoder, ExitCodesOfRefusedPages) {
    std::string stream;
    const std::vector<uint8_t> good = card();
    // The truncated page lacks just its last byte, and the short header stops after 40 of 54
    // bytes. The oversized one claims 100000 x 100000 x 3 = 30000000000 bytes, more than 32 bits
    // can hold.
    struct Case {
        const char* what;
        std::vector<uint8_t> page;
    } cases[] = {
        {"32-bit", makeBmpHeader(1016, 648, 32, 0, 1016 * 648 * 4)},
        {"8-bit", makeBmpHeader(1016, 648, 8, 0, 1016 * 648)},
        {"compressed", makeBmpHeader(1016, 648, 24, 1, 1016 * 648 * 3)},
        {"top-down", makeBmpHeader(1016, -648, 24, 0, 1016 * 648 * 3)},
        {"zero height", makeBmpHeader(1016, 0, 24, 0, 0)},
        {"oversized", makeBmpHeader(100000, 100000, 24, 0, 0)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode("", {good, c.page}, &stream), 2) << c.what;
        EXPECT_EQ(count(stream, "<DUVO>"), 1u) << c.what << ": the first page is already written";
        EXPECT_EQ(stream.find("<END>"), std::string::npos) << c.what;
    }
}

// Code 1 stands for a refused command line, 2 for an input file that cannot be read, 3 for a
// failure in the engine or the output. The call without -f repeats its page and so has seven
// arguments, like the shortest encode command that succeeds here.
TEST(DriverBenchEncoderCommandLine, ArgumentCountsAndMissingFiles) {
    TempFolder folder;
    writeFile(folder.file("a.bmp"), card());
    std::ostringstream out, err;
    // One app object serves all the calls and out gathers their messages, so the usage text is
    // searched for and not compared whole.
    driverbench::DriverBenchApp app(out, err);
    EXPECT_EQ(app.run({"DriverBench", "-e", "-f", folder.file("out.prn"), folder.file("a.bmp"), "b.bmp"}), 1);
    EXPECT_NE(out.str().find("Kyvern PRN tool\r\n\r\nUSAGE:[-v] [-e -o optionFile -f destFilename|-d -f "
                             "patternName] files...\r\n\r\nERROR: not enough parameters\r\n"),
              std::string::npos);
    EXPECT_EQ(app.run({"DriverBench", "-d", "in.prn"}), 1);
    EXPECT_EQ(app.run({"DriverBench", "-x", "1", "2", "3"}), 1);
    // A missing option file: the defaults, and the card is still written.
    EXPECT_EQ(app.run({"DriverBench", "-e", "-o", folder.file("none.txt"), "-f", folder.file("out.prn"),
                       folder.file("a.bmp")}),
              0);
    EXPECT_NE(toString(readFile(folder.file("out.prn"))).find("<END>"), std::string::npos);
    // No destination: the first write fails.
    EXPECT_EQ(app.run({"DriverBench", "-e", "-o", folder.file("none.txt"), folder.file("a.bmp"), folder.file("a.bmp"),
                       folder.file("a.bmp")}),
              3);
    EXPECT_EQ(app.run({"DriverBench", "-e", "-o", folder.file("none.txt"), "-f", folder.file("out.prn"),
                       folder.file("missing.bmp")}),
              2);
    EXPECT_EQ(app.run({"DriverBench", "-d", "-f", folder.file("pat"), folder.file("missing.prn")}), 2);
    // A card too large for the engine fails its page.
    writeText(folder.file("huge.txt"), "PaperSize\nCRCUSTOM\nIFormCustomWidth\n32767\nIFormCustomHeight\n32767\n"
                                       "Resolution\nDPI1200300\n");
    // The page file is the same good one as before, so code 3 comes from the card size and not
    // from the input.
    EXPECT_EQ(app.run({"DriverBench", "-e", "-o", folder.file("huge.txt"), "-f", folder.file("out.prn"),
                       folder.file("a.bmp")}),
              3);
}

TEST(DriverBenchUniDriverAdapter, EndDocSucceedsOnlyWhenTheWholeTailWasWritten) {
    kyvgdi::COemPDEV device;
    kyvgdi::ExternalInterSettings settings(0, nullptr);
    device.setSettingsReader(&settings);
    kyvgdi::DeviceRecord record;
    record.device = &device;
    kyvgdi::UniDriverAdapter* adapter = device.adapter();
    size_t calls = 0;
    // The function returns how many bytes it took. From the third call on it reports half, which
    // the adapter has to treat as a failed write.
    adapter->setWriteFunction([&](void*, const void*, size_t size) {
        ++calls;
        return calls <= 2 ? size : size / 2; // document head and card, then half the tail
    });
    ASSERT_TRUE(adapter->startDoc(&record));
    // startDoc() has written nothing, as the document head waits for the first face. Ending here
    // therefore succeeds without a write, and the adapter still takes a face below.
    EXPECT_TRUE(adapter->endDoc(&record)) << "no card sent: nothing to write";
    EXPECT_EQ(calls, 0u);
    const std::vector<uint8_t> page = card();
    // The headers of the BMP file take 14 + 40 = 54 bytes; the adapter gets the pixel data behind
    // them.
    ASSERT_TRUE(adapter->newFace(&record, page.data() + 54, page.size() - 54, 1016, 648, 24, true));
    EXPECT_EQ(calls, 2u);
    EXPECT_FALSE(adapter->endDoc(&record));
}

TEST(DriverBenchPageDumps, SwitchAt200WritesTheInputAndResizedPagesUnderTheDataFolder) {
    const char* key = "Software\\Kyvern Duvo Printer";
    if (platform::registry::SetDword(platform::registry::Root::LocalMachine, key, "KASDRVK", 200) != 0) {
        GTEST_SKIP() << "the registry is not writable here";
    }
    // The trace state belongs to the process. It is reset once the switch is set and again after
    // it is deleted, so that no state is carried into this run or out of it.
    kyvgdi::Trace::resetForTesting();
    kyvgdi::Trace::setSink([](const std::string&) {});
    TempFolder folder;
    // 1000 x 640 is smaller than the card, so the page has to be resized and the two dumps differ
    // in width.
    writeFile(folder.file("a.bmp"), makeBmp24(1000, 640, [](int, int) { return Rgb{1, 2, 3}; }));
    std::ostringstream out, err;
    const int code = driverbench::DriverBenchApp(out, err).run(
        {"DriverBench", "-e", "-o", folder.file("none"), "-f", folder.file("out.prn"), folder.file("a.bmp")});
    // The switch is removed before the exit code is checked: a failing ASSERT leaves the test at
    // once, and the value would stay in the registry.
    platform::registry::DeleteValue(platform::registry::Root::LocalMachine, key, "KASDRVK");
    kyvgdi::Trace::setSink(nullptr);
    kyvgdi::Trace::resetForTesting();
    ASSERT_EQ(code, 0);
    const std::string dumps = platform::JoinPath(platform::DataFolder(), "tmp");
    Bitmap input, resized;
    ASSERT_TRUE(readBmp(dumps + "/kyvx0page0.bmp", &input));
    EXPECT_EQ(input.width, 1000);
    EXPECT_TRUE(input.at(5, 5) == (Rgb{1, 2, 3}));
    ASSERT_TRUE(readBmp(dumps + "/kyvx0_resized_page0.bmp", &resized));
    EXPECT_EQ(resized.width, 1016) << "the page fitted to the card";
}
