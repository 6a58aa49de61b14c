// The function button's test page through the driver's filter to the virtual printer: the job stream the
// printer received decodes into a panel with the test bitmap at its top-left corner, scaled to the printer's
// resolution.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"

#include "ChildProcess.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"
#include "platform/DevMode.h"
#include "platform/GdiBitmapFile.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace platform;
using namespace platform::spooler;

// Clicks one function button and follows the job through to pixels, once at 300 dpi and once at
// 600. Each round builds its own machine root, starts the emulator, then adds the driver, port and
// printer records; the port needs the running emulator's address, and the printer names both
// driver and port. The click produces the job, the emulator's journal gives its bytes back, and
// DriverBench, which also serves as the driver's filter, decodes them into a bitmap. The pixel
// checks then compare corners, centre and surroundings of the drawn image.
constexpr const char* kPrinter = "Card Printer";

// A file that does not open gives an empty vector and no error of its own.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares the three low bytes one by one and ignores the top byte. A difference of 2 per channel
// still passes: 0x1652C6 is near 0x1450C8, while 0x1750C8 is not, because its high channel is off
// by 3.
bool Near(uint32_t actual, uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 2) {
            return false;
        }
    }
    return true;
}

TEST(TestPageEmulator, TheBitmapFillsItsCornerOfTheDecodedPanel) {
    for (const auto& [dpi, width, drawnHeight] : {std::tuple<int16_t, int, int>{300, 100, 50}, {600, 200, 100}}) {
        SCOPED_TRACE(dpi);
        // Declared first in the round, so it is destroyed last, after the emulator and the control
        // connection that are set up within it.
        kyvtest::TempMachineRoot root;
        ::unsetenv(kDeliveryProgramVariable);
        kyvemu::EmulatorProcess emulator;
        ASSERT_TRUE(emulator.Start()) << emulator.LastError();
        kyvemu::EmulatorControl control;
        ASSERT_TRUE(control.Connect(emulator.ControlPath())) << control.LastError();
        DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        driver.manufacturer = "Kyvern";
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        driver.privateDevModeSize = 4;
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_127.0.0.1", kMonitorTcp, emulator.Address(), ""}), kErrorSuccess);
        PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = "IP_127.0.0.1";
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
        std::vector<uint8_t> bytes;
        // The buffer may be longer than DEVMODEW. Only its leading structure is copied out,
        // changed and copied back, so any bytes behind it return to the printer untouched.
        ASSERT_EQ(GetGlobalDevMode(kPrinter, &bytes), 0u);
        DEVMODEW mode;
        std::memcpy(&mode, bytes.data(), sizeof(mode));
        // The flags mark the two resolution fields as set; the values alone would not count as
        // specified.
        mode.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        mode.dmPrintQuality = dpi;
        mode.dmYResolution = dpi;
        std::memcpy(bytes.data(), &mode, sizeof(mode));
        ASSERT_EQ(SetGlobalDevMode(kPrinter, bytes), 0u);

        actiontest::ActionHost host;
        host.resources.images.insert(
            "TestBitmap", QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_IMAGES_DIR") + "/TestCard.bmp"));
        QStringList names = {"FunctionID", "buttonTextID", "fctParam1", "fctParam2", "fctParam3", "fctParam4",
                             "fctParam5",  "fctParam6",    "fctParam7", "fctParam8", "fctParam9", "fctParam10"};
        // Pairs with the names by index, so both lists must keep the same length and order.
        // fctParam4 is the key the image was registered under, and fctParam5 and fctParam6 give
        // its size at 300 dpi, 100 x 50.
        QStringList values = {"2", "B", "T", "E", "Doc", "TestBitmap", "100", "50", "W", "O", "540", "860"};
        std::unique_ptr<SpecialButton01SheetUIManager> button(dynamic_cast<SpecialButton01SheetUIManager*>(
            CreateSheetUIWidget(&host, "specialbutton01", &names, &values).release()));
        ASSERT_TRUE(button->Initialize());
        button->ButtonClicked();
        EXPECT_TRUE(host.interaction.shown.isEmpty());

        std::vector<kyvemu::EmulatorJournalEntry> journal;
        // Delivery runs apart from the click, so the test waits for a job entry marked complete;
        // an entry still being received would give a cut-off stream.
        ASSERT_TRUE(control.WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                for (const auto& entry : entries) {
                    if (entry.kind == "job" && entry.complete) {
                        return true;
                    }
                }
                return false;
            },
            30000, &journal));
        std::string stream;
        // Should the journal hold several job entries, the last one wins.
        for (const auto& entry : journal) {
            if (entry.kind == "job") {
                stream = entry.bytes;
            }
        }
        const std::string streamPath = root.Path() + "/received.prn";
        std::ofstream(streamPath, std::ios::binary) << stream;
        const std::string pattern = root.Path() + "/decoded";
        std::string output;
        ASSERT_EQ(
            kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-d", "-f", pattern, streamPath}, 60000, &output),
            0)
            << output;
        GdiImage colour;
        std::string reason;
        ASSERT_TRUE(DecodeBmp(ReadBytes(pattern + "_1_color.bmp"), &colour, &reason)) << reason;
        // The page was drawn at the resolution asked for; the filter's panel keeps it across and has the
        // printer's own 300 dpi down the card, so the drawn height is scaled by the panel's share of the page.
        ASSERT_EQ(colour.width, 1016 * dpi / 300);
        ASSERT_EQ(colour.height, 648);
        // Brings the drawn height back to the panel's 300 dpi: 50 * 300 / 300 = 50 and 100 * 300 /
        // 600 = 50. The width is not scaled back, so at 600 dpi the image covers 200 x 50 panel
        // pixels.
        const int height = drawnHeight * 300 / dpi;
        // The test bitmap: a black frame around blue; white beyond it.
        const int inset = width / 20;
        EXPECT_TRUE(Near(colour.PixelAt(0, 0), 0x000000)) << std::hex << colour.PixelAt(0, 0);
        EXPECT_TRUE(Near(colour.PixelAt(width - 1, height - 1), 0x000000))
            << std::hex << colour.PixelAt(width - 1, height - 1);
        EXPECT_TRUE(Near(colour.PixelAt(width / 2, height / 2), 0x1450C8))
            << std::hex << colour.PixelAt(width / 2, height / 2);
        // At 600 dpi the inset is 200 / 20 = 10, so this looks at (210, 10), just right of the
        // image, and the next check at (10, 60), just below it.
        EXPECT_TRUE(Near(colour.PixelAt(width + inset, inset), 0xFFFFFF))
            << std::hex << colour.PixelAt(width + inset, inset);
        EXPECT_TRUE(Near(colour.PixelAt(inset, height + inset), 0xFFFFFF))
            << std::hex << colour.PixelAt(inset, height + inset);
        // Lets the delivery finish before the emulator and the machine root of this round are
        // destroyed.
        EXPECT_TRUE(kyvtest::WaitUntil([] { return !IsDeliveryRunning(kPrinter); }, 15000));
    }
}

} // namespace
