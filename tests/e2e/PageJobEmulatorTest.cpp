// A card drawn with the GDI subset and printed through the spooler: the suite's driver runs the rendering
// engine as its filter, the delivery program sends the job stream to the virtual printer, and the stream the
// printer received decodes back into the page.
#include "platform/DevMode.h"
#include "platform/Gdi.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace platform::spooler;

namespace {

// Sets up a driver, a port and a printer that point at a running emulator, draws one page of four
// colours through a printer device context, and follows the job by its id until the spooler
// reports an end state. The received bytes are then taken from the emulator's journal, saved,
// decoded by DriverBench and sampled at one pixel per quadrant. The emulator has to start first,
// because the port record carries its address.
constexpr const char* kPrinter = "Virtual Card Printer";
constexpr const char* kDriver = "Kyvern Duvo Card Printer";

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return kyvtest::WaitUntil(condition, timeoutMs);
}

// A file that cannot be opened yields an empty vector, not an error, so callers notice only when
// they use the bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Colours may lose their lowest bit in the printer's 7-bit colour form.
bool Near(uint32_t actual, uint32_t expected) {
    // The limit of 2 is one more than losing the lowest bit costs: 0xFF read back as 0xFE passes,
    // 0xFC fails.
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > 2) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(PageJobEmulatorTest, DrawnCardReachesThePrinterAsAJobStreamThatDecodesToThePage) {
    // Declared first and so destroyed last, after the emulator and the control connection.
    kyvtest::TempMachineRoot root;
    ::unsetenv(kDeliveryProgramVariable);
    kyvemu::EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.LastError();
    kyvemu::EmulatorControl control;
    ASSERT_TRUE(control.Connect(emulator.ControlPath())) << control.LastError();

    DriverRecord driver;
    driver.name = kDriver;
    driver.manufacturer = "Kyvern";
    driver.filter = kyvtest::BinDir() + "/DriverBench";
    driver.filterArguments = {"-filter"};
    // Matches the four private bytes handed to DefaultDevMode below.
    driver.privateDevModeSize = 4;
    ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    ASSERT_EQ(AddPortRecord(PortRecord{"IP_127.0.0.1", kMonitorTcp, emulator.Address(), ""}), kErrorSuccess);
    PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver = kDriver;
    printer.port = "IP_127.0.0.1";
    printer.attributes = kAttributeQueued | kAttributeLocal;
    ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);

    // A landscape CR80 card at 300 dpi: four solid quadrants.
    DevMode devMode = DefaultDevMode(kPrinter, 1, 4, {0, 0, 0, 0});
    devMode.publicPart.dmOrientation = DMORIENT_LANDSCAPE;
    // CreateDCW takes one contiguous DEVMODE, so the structure is flattened into a buffer of its
    // full size.
    std::vector<uint8_t> block(devMode.Size());
    DevModeToMemory(devMode, block.data());
    HDC dc =
        CreateDCW(u"WINSPOOL", Utf8ToUtf16(kPrinter).c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(block.data()));
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW info = {20, u"Quadrant card", nullptr, u"RAW", 0};
    ASSERT_GT(StartDocW(dc, &info), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0) << GetLastError();
    BITMAPINFO quadrants{};
    quadrants.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Pixels are stored blue, green, red; two of them take 6 bytes, and two zero bytes pad each
    // row to a multiple of four. The positive height in the header makes the first row the bottom
    // one.
    const std::vector<uint8_t> bits = {0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0, 0,  // bottom: blue, white
                                       0,    0, 0xFF, 0,    0xFF, 0,    0, 0}; // top: red, green
    // Each source pixel grows to 508 by 324 dots, a quarter of the page.
    ASSERT_GT(StretchDIBits(dc, 0, 0, 1016, 648, 0, 0, 2, 2, bits.data(), &quadrants, DIB_RGB_COLORS, SRCCOPY), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    // Read while the context still exists, since the id is asked of it.
    const uint32_t jobId = GetPrintJobId(dc);
    EXPECT_TRUE(DeleteDC(dc));

    JobRecord job;
    // Error also ends the wait, so a failed job shows its message at once instead of running into
    // the timeout.
    ASSERT_TRUE(WaitUntil([&] {
        return GetJobRecord(jobId, &job) == kErrorSuccess &&
               (job.state == JobState::Printed || job.state == JobState::Error);
    }));
    ASSERT_EQ(job.state, JobState::Printed) << job.message;

    std::vector<kyvemu::EmulatorJournalEntry> journal;
    // The spooler's state and the printer's journal are separate records, so a printed job is
    // still awaited here until its entry is complete.
    ASSERT_TRUE(control.WaitForJournal(
        [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
            for (const auto& entry : entries) {
                if (entry.kind == "job" && entry.complete) {
                    return true;
                }
            }
            return false;
        },
        10000, &journal));
    std::string stream;
    for (const auto& entry : journal) {
        if (entry.kind == "job") {
            stream = entry.bytes;
        }
    }
    ASSERT_NE(stream.find("<HEADER>"), std::string::npos);
    const std::string streamPath = root.Path() + "/received.prn";
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before DriverBench opens it.
    std::ofstream(streamPath, std::ios::binary) << stream;

    const std::string pattern = root.Path() + "/decoded";
    std::string output;
    ASSERT_EQ(
        kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-d", "-f", pattern, streamPath}, 60000, &output), 0)
        << output;
    GdiImage colour;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(ReadBytes(pattern + "_1_color.bmp"), &colour, &reason)) << reason;
    ASSERT_EQ(colour.width, 1016);
    ASSERT_EQ(colour.height, 648);
    // Each point lies well away from the colour borders near x 508 and y 324, so blending there
    // cannot affect it.
    struct Probe {
        int x, y;
        uint32_t rgb;
    } probes[] = {{100, 100, 0xFF0000}, {900, 100, 0x00FF00}, {100, 550, 0x0000FF}, {900, 550, 0xFFFFFF}};
    for (const Probe& probe : probes) {
        EXPECT_TRUE(Near(colour.PixelAt(probe.x, probe.y), probe.rgb))
            << probe.x << "," << probe.y << ": " << std::hex << colour.PixelAt(probe.x, probe.y);
    }
    // The delivery program may still be running after the job counts as printed; it has to end
    // before the emulator and the root go out of scope.
    EXPECT_TRUE(WaitUntil([] { return !IsDeliveryRunning(kPrinter); }));
}
