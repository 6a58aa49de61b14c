// The sample card printed through the spooler with the settings a person sets: set through the settings
// library (the printer's driver settings and the user's DEVMODE, as the properties dialog writes them) or given
// to one job (kyvspool --option, the job DEVMODE's document settings), rendered by the driver's filter,
// delivered to the virtual printer, and the stream it received decoded back: each setting group must change
// what the printer got.
#include "PageJobRig.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;
using namespace platform::spooler;
using namespace pagejob;

namespace {

using PageJobSettingsTest = PageJobRig;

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
    EXPECT_NE(received.stream.find("\x1b"
                                   "Dm;1;KYVERN1\r"),
              std::string::npos);
    EXPECT_NE(received.stream.find("\x1b"
                                   "Dm;2;12345\r"),
              std::string::npos);
    // Coercivity, a setting the printer keeps, can still be given to one job.
    const Received loco = Print({"--option", "GMagCoercivity=LOCO", "--option", "Track1Data=A"});
    EXPECT_NE(loco.stream.find("\x1bPmc;l\r"), std::string::npos);
}

// A printer whose settings were never stored prints as the properties dialog shows it: with the model's
// defaults (its settings file), not the engine's; so does one whose list holds only some settings (as the
// centre stores the ribbon alone). Each row a default the engine does not share, seen in what the printer
// received: the tracks' encodings (ISO1, ISO2, ISO3; the engine's none), the black level 100 (the engine's pure
// black 253), the back's full overlay (the engine's none).
TEST_F(PageJobSettingsTest, APrinterWithoutStoredSettingsPrintsTheModelsDefaults) {
    GdiImage sample;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(ReadBytes(kyvtest::BinDir() + "/Samples/card.bmp"), &sample, &reason)) << reason;
    ASSERT_NE(BlackAtLevel(sample, 100), BlackAtLevel(sample, 253));
    const std::string card = kyvtest::BinDir() + "/Samples/card.bmp";
    const struct {
        const char* what;
        std::vector<std::string> job;
        size_t pages;
        std::function<bool(const Received&)> holds;
    } rows[] = {
        {"the tracks' encodings",
         {"--option", "Track1Data=KYVERN1", "--option", "Track2Data=12345", "--option", "Track3Data=678"},
         1,
         [](const Received& r) {
             return r.stream.find("\x1bPmt;1;1\r") != std::string::npos &&
                    r.stream.find("\x1bPmt;2;2\r") != std::string::npos &&
                    r.stream.find("\x1bPmt;3;3\r") != std::string::npos;
         }},
        {"the front's black level",
         {"--option", "FBlackManagement=ALLBLACKPOINT"},
         1,
         [&](const Received& r) {
             return r.Has(1, "black") && PixelsOf(r.Panel(1, "black"), 0x000000) == BlackAtLevel(sample, 100);
         }},
        {"the back's overlay",
         {"--option", "Duplex=HORIZONTAL"},
         2,
         [](const Received& r) { return !r.Has(1, "overlay") && r.Has(2, "overlay"); }},
    };
    PrinterHandle handle = nullptr;
    PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(kPrinter, &handle, &administer));
    uint32_t type = 0, needed = 0;
    uint8_t byte = 0;
    EXPECT_EQ(GetPrinterDataExA(handle, "DsUser", "QLSettings", &type, &byte, 1, &needed), kErrorFileNotFound)
        << "the printer has settings stored";
    for (const char* list : {"never stored", "the ribbon alone"}) {
        if (std::string(list) == "the ribbon alone") {
            static const char kRibbonAlone[] = "GRibbonType\0YMCKO\0UIRibbonMode\0"
                                               "1\0";
            ASSERT_EQ(SetPrinterDataExA(handle, "DsUser", "QLSettings", REG_MULTI_SZ,
                                        reinterpret_cast<const uint8_t*>(kRibbonAlone), sizeof(kRibbonAlone)),
                      kErrorSuccess);
        }
        for (const auto& row : rows) {
            const Received received = Print(row.job, std::vector<std::string>(row.pages, card));
            EXPECT_TRUE(row.holds(received)) << row.what << ", the printer's settings " << list;
        }
    }
    ClosePrinter(handle);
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

// A model whose driver keeps its settings per document (the model's switch on): the settings library writes
// the driver settings into the private part of the user's DEVMODE, and they print over the printer's.
TEST_F(PageJobSettingsTest, DocumentSettingsOfTheUsersDevModePrintOverThePrinters) {
    Set({{"GRibbonType", "YMCKO"}}); // the printer's
    const std::string modelDir = kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR");
    ASSERT_EQ(registry::SetDword(registry::Root::LocalMachine, "Software\\KyvDrv",
                                 modelDir.substr(modelDir.find_last_of('/') + 1), 1),
              kErrorSuccess);
    SetThrough("DRVP,R*W*;VAR,RW", {{"GRibbonType", "KO"}}); // the user's document settings
    std::vector<uint8_t> bytes;
    DevMode devMode;
    ASSERT_EQ(GetUserDevMode(kPrinter, &bytes), kErrorSuccess);
    ASSERT_TRUE(ParseDevMode(bytes, &devMode));
    std::vector<std::pair<std::string, std::string>> settings;
    ASSERT_TRUE(GetDevModeSettings(devMode, &settings));
    EXPECT_NE(
        std::find(settings.begin(), settings.end(), std::make_pair(std::string("GRibbonType"), std::string("KO"))),
        settings.end());
    const Received mono = Print();
    EXPECT_FALSE(mono.Has(1, "color"));
    EXPECT_TRUE(mono.Has(1, "black"));
    // The printer's own settings are as they were.
    ASSERT_EQ(registry::SetDword(registry::Root::LocalMachine, "Software\\KyvDrv",
                                 modelDir.substr(modelDir.find_last_of('/') + 1), 0),
              kErrorSuccess);
    ASSERT_EQ(SetUserDevMode(kPrinter, {}), kErrorSuccess);
    EXPECT_TRUE(Print().Has(1, "color"));
}

} // namespace
