// The sample card printed through the spooler with the settings a person sets: set through the settings
// library (the printer's driver settings and the user's DEVMODE, as the properties dialog writes them) or given
// to one job (kyvspool --option, the job DEVMODE's document settings), rendered by the driver's filter,
// delivered to the virtual printer, and the stream it received decoded back: each setting group must change
// what the printer got.
#include "KyvSetting.h"
#include "platform/DevMode.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestPaths.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace platform;
using namespace platform::spooler;

namespace {

constexpr const char* kPrinter = "Virtual Card Printer";
constexpr const char* kDriver = "Kyvern Duvo Card Printer";

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Pixels of exactly this colour.
size_t PixelsOf(const GdiImage& image, uint32_t rgb) {
    size_t n = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            n += image.PixelAt(x, y) == rgb ? 1 : 0;
        }
    }
    return n;
}

// Pixels that the engine's black level takes for black: their darkness (255 - channel, summed) at least three
// times the level.
size_t BlackAtLevel(const GdiImage& image, int level) {
    size_t n = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.PixelAt(x, y);
            const int darkness = 765 - static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
            n += darkness >= 3 * level ? 1 : 0;
        }
    }
    return n;
}

// The image turned a quarter turn clockwise (its top row becomes its right column).
GdiImage TurnClockwise(const GdiImage& in) {
    GdiImage out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.assign(out.Stride() * out.height, 0);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            const uint32_t p = in.PixelAt(y, in.height - 1 - x);
            uint8_t* at = out.pixels.data() + (out.height - 1 - y) * out.Stride() + x * 3;
            at[0] = static_cast<uint8_t>(p), at[1] = static_cast<uint8_t>(p >> 8), at[2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return out;
}

// Mean difference per channel between a and b, b read turned by a half turn when halfTurn.
double MeanDifference(const GdiImage& a, const GdiImage& b, bool halfTurn) {
    double sum = 0;
    size_t n = 0;
    for (int32_t y = 0; y < a.height; y += 3) {
        for (int32_t x = 0; x < a.width; x += 3) {
            const uint32_t p = a.PixelAt(x, y);
            const uint32_t q = halfTurn ? b.PixelAt(b.width - 1 - x, b.height - 1 - y) : b.PixelAt(x, y);
            for (int shift : {0, 8, 16}) {
                sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
                ++n;
            }
        }
    }
    return n == 0 ? 255 : sum / static_cast<double>(n);
}

// What the printer received for one job, decoded: the stream and the files DriverBench -d wrote.
struct Received {
    std::string stream;
    std::string pattern; // <pattern>_<face>_color.bmp, _black.bmp, _overlay.bmp, _All.bmp
    bool Has(int face, const char* panel) const { return Exists(pattern + "_" + std::to_string(face) + "_" + panel + ".bmp"); }
    GdiImage Panel(int face, const char* panel) const {
        GdiImage image;
        std::string reason;
        EXPECT_TRUE(DecodeBmp(ReadBytes(pattern + "_" + std::to_string(face) + "_" + panel + ".bmp"), &image, &reason))
            << reason;
        return image;
    }
};

class PageJobSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(kDeliveryProgramVariable);
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        DriverRecord driver;
        driver.name = kDriver;
        driver.manufacturer = "Kyvern";
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        driver.privateDevModeDefault = DevModeSettingsPrivatePart(1024);
        driver.privateDevModeSize = static_cast<uint32_t>(driver.privateDevModeDefault.size());
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_127.0.0.1", kMonitorTcp, emulator_.Address(), ""}), kErrorSuccess);
        PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = kDriver;
        printer.port = "IP_127.0.0.1";
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    }

    // Sets and pushes settings of the sample model through the settings library, as the properties dialog
    // does: the driver's settings ("DRV", "DRVP") into the printer's data, "Orientation" and "Duplex" ("DEV")
    // into the user's DEVMODE.
    void Set(const std::map<std::string, std::string>& values) {
        const std::string modelDir = kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR");
        const std::string folder = modelDir.substr(0, modelDir.find_last_of('/'));
        const std::string model = modelDir.substr(modelDir.find_last_of('/') + 1);
        KyvSettingHandle handle = KyvSetting_Create("DRV,R*W*;DRVP,R*W*;DEV,R*W*;VAR,RW", Utf8ToUtf16(kPrinter).c_str(),
                                                    Utf8ToUtf16(model).c_str(), Utf8ToUtf16(folder).c_str(), nullptr);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(KyvSetting_SelectReader(handle, "VAR"), 1);
        ASSERT_EQ(KyvSetting_SelectWriter(handle, "VAR"), 1);
        ASSERT_EQ(KyvSetting_Pull(handle), 1);
        for (const auto& value : values) {
            ASSERT_EQ(KyvSetting_SetValue(handle, value.first.c_str(), value.second.c_str()), 1) << value.first;
        }
        EXPECT_EQ(KyvSetting_Push(handle), 1);
        KyvSetting_Delete(handle);
    }

    // Prints the pictures (the sample card by default) with kyvspool and decodes what the printer received.
    Received Print(const std::vector<std::string>& extra = {}, std::vector<std::string> pictures = {}) {
        if (pictures.empty()) {
            pictures = {kyvtest::BinDir() + "/Samples/card.bmp"};
        }
        std::vector<std::string> args = {"job", "submit", kPrinter, "--page"};
        args.insert(args.end(), pictures.begin(), pictures.end());
        args.insert(args.end(), {"--wait", "120000"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::string output;
        Received received;
        const int code = kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 150000, &output);
        EXPECT_EQ(code, 0) << output;
        ++jobs_;
        std::vector<kyvemu::EmulatorJournalEntry> journal;
        const size_t wanted = jobs_;
        EXPECT_TRUE(control_.WaitForJournal(
            [wanted](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                size_t complete = 0;
                for (const auto& entry : entries) {
                    complete += entry.kind == "job" && entry.complete ? 1 : 0;
                }
                return complete >= wanted;
            },
            30000, &journal));
        size_t complete = 0;
        for (const auto& entry : journal) {
            if (entry.kind == "job" && entry.complete && ++complete == wanted) {
                received.stream = entry.bytes;
            }
        }
        const std::string name = root_.Path() + "/job" + std::to_string(jobs_);
        std::ofstream(name + ".prn", std::ios::binary) << received.stream;
        received.pattern = name;
        EXPECT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-d", "-f", name, name + ".prn"}, 60000,
                                      &output),
                  0)
            << output;
        return received;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    size_t jobs_ = 0;
};

// "All black points" puts every pixel the face's black level takes for black on the black panel (the
// model's level 100, or the engine's pure black at 253); "Text in black" puts none of a picture without text
// regions there, and neither does "No black point".
TEST_F(PageJobSettingsTest, BlackManagementDecidesTheBlackPanel) {
    GdiImage card;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(ReadBytes(kyvtest::BinDir() + "/Samples/card.bmp"), &card, &reason)) << reason;
    ASSERT_GT(PixelsOf(card, 0x000000), 1000u);

    Set({{"FBlackManagement", "ALLBLACKPOINT"}});
    const Received all = Print();
    ASSERT_TRUE(all.Has(1, "black")) << "no black panel under \"All black points\"";
    EXPECT_EQ(PixelsOf(all.Panel(1, "black"), 0x000000), BlackAtLevel(card, 100));

    Set({{"IFBlackLevelValue", "253"}});
    const Received pure = Print();
    ASSERT_TRUE(pure.Has(1, "black"));
    EXPECT_EQ(PixelsOf(pure.Panel(1, "black"), 0x000000), BlackAtLevel(card, 253));
    EXPECT_EQ(BlackAtLevel(card, 253), PixelsOf(card, 0x000000));

    for (const char* value : {"TEXTINBLACK", "NOBLACKPOINT"}) {
        Set({{"FBlackManagement", value}});
        const Received none = Print();
        EXPECT_TRUE(none.Has(1, "color")) << value;
        EXPECT_FALSE(none.Has(1, "black")) << value;
    }
}

// Landscape lays the page on the card's portrait page turned a quarter turn counter-clockwise, and the card's
// portrait page lies on the card turned clockwise: a landscape picture prints the same either way, a portrait
// one a half turn from its portrait print. Set through the DEVMODE as the dialog does, and for one job.
TEST_F(PageJobSettingsTest, LandscapeTurnsTheFace) {
    GdiImage card;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(ReadBytes(kyvtest::BinDir() + "/Samples/card.bmp"), &card, &reason)) << reason;
    const std::string upright = root_.Path() + "/upright.bmp";
    {
        const std::vector<uint8_t> bytes = EncodeBmp(TurnClockwise(card), 300, 300);
        std::ofstream(upright, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const GdiImage portrait = Print({}, {upright}).Panel(1, "color");
    const GdiImage sample = Print().Panel(1, "color");
    Set({{"Orientation", "LANDSCAPE_CC90"}});
    const GdiImage landscape = Print({}, {upright}).Panel(1, "color");
    ASSERT_EQ(landscape.width, portrait.width);
    ASSERT_EQ(landscape.height, portrait.height);
    EXPECT_GT(MeanDifference(portrait, landscape, false), 20.0);
    EXPECT_LT(MeanDifference(portrait, landscape, true), 2.0);
    EXPECT_LT(MeanDifference(sample, Print().Panel(1, "color"), false), 2.0);

    Set({{"Orientation", "PORTRAIT"}});
    EXPECT_LT(MeanDifference(portrait, Print({}, {upright}).Panel(1, "color"), false), 2.0);
    const GdiImage once = Print({"--option", "Orientation=LANDSCAPE_CC90"}, {upright}).Panel(1, "color");
    EXPECT_LT(MeanDifference(portrait, once, true), 2.0);
}

// The overlay panel of each face by its setting, the back face's by its own.
TEST_F(PageJobSettingsTest, OverlayManagementPerFace) {
    Set({{"FOverlayManagement", "FULLVARNISH"}});
    const Received full = Print();
    ASSERT_TRUE(full.Has(1, "overlay"));
    const GdiImage overlay = full.Panel(1, "overlay");
    EXPECT_EQ(PixelsOf(overlay, 0x000000), static_cast<size_t>(overlay.width) * overlay.height);

    Set({{"FOverlayManagement", "NOVARNISH"}});
    EXPECT_FALSE(Print().Has(1, "overlay"));

    // Both sides: the front without, the back with a full overlay.
    Set({{"Duplex", "HORIZONTAL"}, {"GDuplexType", "DUPLEX_CC"}, {"BOverlayManagement", "FULLVARNISH"}});
    const std::string card = kyvtest::BinDir() + "/Samples/card.bmp";
    const Received both = Print({}, {card, card});
    EXPECT_FALSE(both.Has(1, "overlay"));
    EXPECT_TRUE(both.Has(2, "overlay"));
}

// Both sides: two faces on one card, each printed as the duplex preset says (colour and colour, or colour
// and black).
TEST_F(PageJobSettingsTest, BothSidesPrintTwoFacesOfOneCard) {
    const std::string card = kyvtest::BinDir() + "/Samples/card.bmp";
    const Received simplex = Print({}, {card, card});
    EXPECT_EQ(Count(simplex.stream, "<DUVO>"), 2u) << "two pages without duplex are two cards";

    Set({{"Duplex", "HORIZONTAL"}, {"GDuplexType", "DUPLEX_CC"}, {"IGDuplexPreset", "0"}});
    const Received colour = Print({}, {card, card});
    EXPECT_NE(colour.stream.find("<DOC Duplex=1>"), std::string::npos);
    EXPECT_EQ(Count(colour.stream, "<DUVO>"), 1u);
    EXPECT_EQ(Count(colour.stream, "<FACE>"), 2u);
    EXPECT_TRUE(colour.Has(1, "color"));
    EXPECT_TRUE(colour.Has(2, "color"));

    Set({{"GDuplexType", "DUPLEX_CK"}, {"IGDuplexPreset", "1"}});
    const Received mixed = Print({}, {card, card});
    EXPECT_EQ(Count(mixed.stream, "<FACE>"), 2u);
    EXPECT_TRUE(mixed.Has(1, "color"));
    EXPECT_FALSE(mixed.Has(2, "color"));
    EXPECT_TRUE(mixed.Has(2, "black"));
}

// The ribbon decides colour or monochrome printing, the short panel setting its command.
TEST_F(PageJobSettingsTest, RibbonAndPanels) {
    Set({{"GRibbonType", "KO"}});
    const Received mono = Print();
    EXPECT_FALSE(mono.Has(1, "color"));
    EXPECT_TRUE(mono.Has(1, "black"));

    Set({{"GRibbonType", "YMCKO"}, {"GShortPanelManagement", "AUTO"}});
    const Received colour = Print();
    EXPECT_TRUE(colour.Has(1, "color"));
    EXPECT_NE(colour.stream.find("\x1bPsp;3\r"), std::string::npos);
}

// The tracks' encodings (printer settings) and their data (the document's own) become the encoding commands.
TEST_F(PageJobSettingsTest, MagneticTracks) {
    Set({{"GMagT1Encoding", "ISO2"}, {"GMagT3Encoding", "NONE"}});
    const Received received = Print({"--option", "Track1Data=KYVERN1", "--option", "Track2Data=12345"});
    EXPECT_NE(received.stream.find("\x1bPmt;1;2\r"), std::string::npos);
    EXPECT_NE(received.stream.find("\x1bPmt;2;2\r"), std::string::npos); // the model's default, ISO2
    EXPECT_EQ(received.stream.find("\x1bPmt;3;"), std::string::npos);
    EXPECT_NE(received.stream.find("\x1b" "Dm;1;KYVERN1\r"), std::string::npos);
    EXPECT_NE(received.stream.find("\x1b" "Dm;2;12345\r"), std::string::npos);
    // Coercivity, a setting the printer keeps, can still be given to one job.
    const Received loco = Print({"--option", "GMagCoercivity=LOCO", "--option", "Track1Data=A"});
    EXPECT_NE(loco.stream.find("\x1bPmc;l\r"), std::string::npos);
}

// Copies, resolution and card size of the job's DEVMODE; the document's settings over the printer's.
TEST_F(PageJobSettingsTest, CopiesResolutionAndDocumentSettingsOverThePrinters) {
    const Received copies = Print({"--copies", "3", "--option", "Resolution=DPI600300"});
    EXPECT_EQ(Count(copies.stream, "<DUVO>"), 3u);
    EXPECT_NE(copies.stream.find("\x1bPwres;600;300;0\r"), std::string::npos);

    Set({{"FBlackManagement", "TEXTINBLACK"}});
    EXPECT_TRUE(Print({"--option", "FBlackManagement=ALLBLACKPOINT"}).Has(1, "black"));
    EXPECT_FALSE(Print().Has(1, "black"));
}

} // namespace
