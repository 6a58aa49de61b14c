// Printer contexts and page jobs: the page size from the DEVMODE, a card page drawn and ended into a page
// job whose stored BMP holds the drawing, the job's delivery through a driver's filter to a file port, and
// the document-order errors.
#include "platform/DevMode.h"
#include "platform/Gdi.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Path.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

using namespace platform;
using namespace platform::spooler;

namespace {

// AddPrinter registers the records under these names, and the tests open their contexts by the
// printer name, so both sides must use the same constants.
constexpr const char* kDriver = "Card Test Driver";
constexpr const char* kPrinter = "Card Printer";

using kyvtest::WaitUntil;

// A file that cannot be opened gives an empty vector, so a missing page or port file shows up as a
// failed size or decode check in the caller.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The in-memory DEVMODE (public part and private bytes) CreateDC takes.
struct DevModeBlock {
    // Owns the bytes that get() points into, so the block has to stay alive while the pointer is
    // in use. The tests therefore keep it as a named local next to the CreateDC call.
    std::vector<uint8_t> memory;
    explicit DevModeBlock(const DevMode& devMode) : memory(devMode.Size()) { DevModeToMemory(devMode, memory.data()); }
    const DEVMODEW* get() const { return reinterpret_cast<const DEVMODEW*>(memory.data()); }
};

// Starts from the default DEVMODE and changes orientation and resolution. The four private bytes 1
// to 4 are a pattern that the page job test looks for in the stored DEVMODE.
DevMode CardDevMode(int16_t orientation, int16_t xDpi, int16_t yDpi) {
    DevMode devMode = DefaultDevMode(kPrinter, 1, 4, {1, 2, 3, 4});
    devMode.publicPart.dmOrientation = orientation;
    devMode.publicPart.dmPrintQuality = xDpi;
    devMode.publicPart.dmYResolution = yDpi;
    return devMode;
}

// Gives each test its own machine root, in which AddPrinter sets up one printer on a file port.
// Tests with an offline printer look at the queued job's files, while the filter test lets the job
// run and reads the port file.
class GdiPrintTest : public ::testing::Test {
protected:
    // Names the test folder's program as the delivery program before the test body can queue a
    // job. The last argument replaces a value already present in the environment.
    void SetUp() override {
        ::setenv(kDeliveryProgramVariable, (kyvtest::TestsDir() + "/gdi_test_deliver").c_str(), 1);
    }
    // GoogleTest destroys the fixture, and root_ with it, after TearDown. A delivery still running
    // would lose its files under it, so this waits up to 10 seconds per printer for it to stop.
    void TearDown() override {
        std::vector<PrinterRecord> printers;
        EnumPrinterRecords(&printers);
        for (const PrinterRecord& printer : printers) {
            EXPECT_TRUE(WaitUntil([&] { return !IsDeliveryRunning(printer.name); }, 10000)) << printer.name;
        }
    }

    // A printer on a file port, with a driver running filter (none when empty).
    void AddPrinter(const std::string& filter, uint32_t attributes) {
        // The driver and port records come first because the printer record refers to both by
        // name. A failed ASSERT here leaves just this helper, and the calling test goes on without
        // a printer.
        DriverRecord driver;
        driver.name = kDriver;
        driver.manufacturer = "Kyvern";
        driver.filter = filter;
        // Matches the four private bytes that CardDevMode supplies.
        driver.privateDevModeSize = 4;
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"FILE1:", kMonitorLocal, Out(), ""}), kErrorSuccess);
        PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = kDriver;
        printer.port = "FILE1:";
        printer.attributes = attributes;
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    }

    // One place for the path that the port writes to and the filter test reads back.
    std::string Out() const { return root_.Path() + "/port.out"; }

    std::u16string WriteBmp(const std::string& name, const GdiImage& image) {
        std::string path = root_.Path() + "/" + name;
        std::vector<uint8_t> bytes = EncodeBmp(image, 300, 300);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the caller loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return Utf8ToUtf16(path);
    }

    // A 2 x 2 image: red, green on top; blue, white below.
    static GdiImage Quadrants() {
        GdiImage image;
        image.width = 2;
        image.height = 2;
        // Bytes run blue, green, red, so FF 00 00 is blue and 00 00 FF is red. A row is 6 bytes of
        // pixels plus 2 of padding.
        image.pixels = {0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0, 0,  // bottom row: blue, white, padding
                        0,    0, 0xFF, 0,    0xFF, 0,    0, 0}; // top row: red, green, padding
        return image;
    }

    // Draws the loaded bitmap over the whole page as the suite's programs do: memory contexts, a 32-bit
    // DIB section, BitBlt, then StretchBlt onto the page.
    static bool DrawBitmap(HDC page, HGDIOBJ bitmap, int width, int height) {
        BITMAP info{};
        // Zero means that the handle gave no bitmap data. Returning at this point is fine, as
        // nothing has been created yet.
        if (GetObjectW(bitmap, sizeof(info), &info) == 0) {
            return false;
        }
        HDC memory = CreateCompatibleDC(nullptr);
        BITMAPINFO dib{};
        // The section takes the bitmap's own size, so the BitBlt below copies one to one and the
        // scaling is left to StretchBlt. The negative height makes it top-down.
        dib.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(memory, &dib, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, section);
        HDC source = CreateCompatibleDC(memory);
        HGDIOBJ oldSource = SelectObject(source, bitmap);
        bool ok = BitBlt(memory, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        // Puts the old object back so that the caller can delete its bitmap, which is refused
        // while the bitmap is selected in a context.
        SelectObject(source, oldSource);
        DeleteDC(source);
        // StretchBlt stands before && ok, so it runs even after a failed BitBlt, and the result is
        // true when both succeed. The cleanup below runs either way.
        ok = StretchBlt(page, 0, 0, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY) && ok;
        SelectObject(memory, old);
        DeleteObject(section);
        DeleteDC(memory);
        return ok;
    }

    kyvtest::TempMachineRoot root_;
};

TEST_F(GdiPrintTest, PageSizeAndResolutionComeFromTheDevMode) {
    AddPrinter("", kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    DevMode wide = CardDevMode(DMORIENT_LANDSCAPE, 300, 300);
    // Paper sizes are in tenths of a millimetre. Landscape swaps the sides, so the 200 mm length
    // becomes the width: 200 / 25.4 * 300 = 2362.2, rounded up to 2363 dots, and 100 mm gives
    // 1181.1, rounded up to 1182.
    wide.publicPart.dmPaperWidth = 1000; // 100 mm
    wide.publicPart.dmPaperLength = 2000;
    // The 600 x 300 case shows which resolution goes with which side: the width doubles to 2032
    // with the x value, while the height stays at 648 with the y value. The negative quality code
    // with a y resolution of 0 must come out as 300 dpi both ways.
    struct Case {
        const char* name;
        DevMode devMode;
        int width, height, xDpi, yDpi;
    } cases[] = {
        {"CR80 portrait", CardDevMode(DMORIENT_PORTRAIT, 300, 300), 648, 1016, 300, 300},
        {"CR80 landscape", CardDevMode(DMORIENT_LANDSCAPE, 300, 300), 1016, 648, 300, 300},
        {"CR80 at 600 dpi", CardDevMode(DMORIENT_LANDSCAPE, 600, 600), 2032, 1296, 600, 600},
        {"CR80 at 600 x 300 dpi", CardDevMode(DMORIENT_LANDSCAPE, 600, 300), 2032, 648, 600, 300},
        {"quality code", CardDevMode(DMORIENT_LANDSCAPE, -4, 0), 1016, 648, 300, 300},
        {"other paper", wide, 2363, 1182, 300, 300},
    };
    for (const Case& c : cases) {
        DevModeBlock block(c.devMode);
        HDC dc = CreateDCW(u"WINSPOOL", Utf8ToUtf16(kPrinter).c_str(), nullptr, block.get());
        ASSERT_NE(dc, nullptr) << c.name << ": " << GetLastError();
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height) << c.name;
        // The physical size equals the printable size and the offset below is 0, so the page has
        // no unprintable margin.
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.xDpi) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.yDpi) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0) << c.name;
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER) << c.name;
        EXPECT_TRUE(DeleteDC(dc));
    }
    // Without a DEVMODE the printer's own (the driver's default: CR80 portrait at 300 dpi).
    HDC dc = CreateDCA("WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 648);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1016);
    EXPECT_TRUE(DeleteDC(dc));

    DevMode zero = CardDevMode(DMORIENT_LANDSCAPE, 300, 300);
    zero.publicPart.dmPaperWidth = 0;
    DevMode negative = CardDevMode(DMORIENT_LANDSCAPE, 300, 300);
    negative.publicPart.dmPaperLength = -860;
    // 30000 dpi is a hundred times the usual 300, so the page would be about 101600 x 64800 dots.
    // It must be refused as a bad parameter, like the zero and negative paper sizes.
    DevMode huge = CardDevMode(DMORIENT_LANDSCAPE, 30000, 30000);
    for (const DevMode* bad : {&zero, &negative, &huge}) {
        DevModeBlock block(*bad);
        // Clears the previous round's error, which is the same code as the one expected here.
        SetLastError(0);
        EXPECT_EQ(CreateDCA("WINSPOOL", kPrinter, nullptr, block.get()), nullptr);
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    }
    EXPECT_EQ(CreateDCA("WINSPOOL", "No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterName);
}

TEST_F(GdiPrintTest, CardPageBecomesAPageJobWithItsBmpAndDevMode) {
    // Offline: the job stays queued with its files for inspection.
    AddPrinter("", kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    DevMode devMode = CardDevMode(DMORIENT_LANDSCAPE, 300, 300);
    DevModeBlock block(devMode);
    HDC dc = CreateDCW(u"WINSPOOL", Utf8ToUtf16(kPrinter).c_str(), nullptr, block.get());
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    DOCINFOW info = {20, u"Test card", nullptr, u"RAW", 0};
    ASSERT_GT(StartDocW(dc, &info), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0) << GetLastError();

    std::u16string path = WriteBmp("card.bmp", Quadrants());
    HGDIOBJ bitmap = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    // The page's default mode takes the nearest pixel: four solid quadrants.
    ASSERT_TRUE(DrawBitmap(dc, bitmap, 1016, 648));
    EXPECT_TRUE(DeleteObject(bitmap));
    // A 4 x 1 grey strip shrunk into 2 x 1 dots at the top-left with HALFTONE: averages of pixel pairs.
    BITMAPINFO strip{};
    strip.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Four pixels of 3 bytes make 12, already a multiple of 4, so the row needs no padding.
    std::vector<uint8_t> stripBits = {10, 10, 10, 30, 30, 30, 100, 100, 100, 200, 200, 200};
    // The returned mode confirms that the bitmap above was drawn with the default one. The strip
    // comes second because it has to overwrite the first two dots of the red block.
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 4, 1, stripBits.data(), &strip, DIB_RGB_COLORS, SRCCOPY), 1);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    // The id can still be read after EndDoc, but it has to be fetched before DeleteDC ends the
    // handle.
    uint32_t jobId = GetPrintJobId(dc);
    ASSERT_NE(jobId, 0u);
    EXPECT_TRUE(DeleteDC(dc));

    JobRecord job;
    ASSERT_EQ(GetJobRecord(jobId, &job), kErrorSuccess);
    EXPECT_EQ(job.datatype, kJobTypePage);
    EXPECT_EQ(job.document, "Test card");
    EXPECT_EQ(job.totalPages, 1u);
    EXPECT_EQ(job.state, JobState::Queued);
    std::string folder = JobSpoolPath(jobId, kJobTypePage);
    std::vector<uint8_t> file = ReadBytes(JoinPath(folder, "page-0001.bmp"));
    // 54 bytes of headers, then 648 rows of 3048 bytes. An unreadable file would come back with
    // size 0 and stop the test here.
    ASSERT_EQ(file.size(), 54u + 3048u * 648u); // 1016 x 3 bytes a row, already a multiple of 4
    GdiImage page;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(file, &page, &reason)) << reason;
    EXPECT_EQ(page.width, 1016);
    EXPECT_EQ(page.height, 648);
    EXPECT_EQ(page.PixelAt(0, 0), 0x0A0A0Au * 2); // (10 + 30) / 2 = 20
    EXPECT_EQ(page.PixelAt(1, 0), 0x969696u);     // (100 + 200) / 2 = 150
    EXPECT_EQ(page.PixelAt(2, 0), 0xFF0000u);     // red quadrant
    // The four blocks meet between columns 507 and 508 and between rows 323 and 324, so these dots
    // catch a stretch that is off by one.
    EXPECT_EQ(page.PixelAt(507, 323), 0xFF0000u);
    EXPECT_EQ(page.PixelAt(508, 323), 0x00FF00u);  // green
    EXPECT_EQ(page.PixelAt(507, 324), 0x0000FFu);  // blue
    EXPECT_EQ(page.PixelAt(1015, 647), 0xFFFFFFu); // white
    DevMode stored;
    // The job folder also holds the DEVMODE given to CreateDC, with its orientation and private
    // bytes unchanged.
    ASSERT_TRUE(ParseDevMode(ReadBytes(JoinPath(folder, "devmode.bin")), &stored));
    EXPECT_EQ(stored.publicPart.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(stored.privatePart, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(GdiPrintTest, FilterReceivesThePageAndItsOutputReachesThePort) {
    // Without the offline attribute the queued job is delivered, so this test can follow it to the
    // port.
    AddPrinter(kyvtest::TestsDir() + "/gdi_test_filter", kAttributeQueued | kAttributeLocal);
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW info = {static_cast<int>(sizeof(DOCINFOW)), u"Filtered", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    BITMAPINFO dot{};
    dot.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // One black pixel of 3 bytes plus a padding byte. Stretched to 5 x 5 at (10, 20), it covers
    // columns 10 to 14 and rows 20 to 24.
    std::vector<uint8_t> black = {0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 10, 20, 5, 5, 0, 0, 1, 1, black.data(), &dot, DIB_RGB_COLORS, SRCCOPY), 1);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError(); // ends the open page too
    uint32_t jobId = GetPrintJobId(dc);
    EXPECT_TRUE(DeleteDC(dc));

    JobRecord job;
    // Waiting for either end state stops at once when the job fails, and the assertion after it
    // then prints the job's message instead of a bare time-out.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return GetJobRecord(jobId, &job) == kErrorSuccess &&
                   (job.state == JobState::Printed || job.state == JobState::Error);
        },
        10000));
    ASSERT_EQ(job.state, JobState::Printed) << job.message;
    GdiImage page;
    std::string reason;
    // The port file has to be a readable BMP, so the page must arrive there through the filter as
    // a whole image.
    ASSERT_TRUE(DecodeBmp(ReadBytes(Out()), &page, &reason)) << reason;
    EXPECT_EQ(page.width, 648); // the driver's default DEVMODE: portrait
    EXPECT_EQ(page.height, 1016);
    // Two opposite corners of the black square, then the dots just outside its right and left
    // edges, which must still be white.
    EXPECT_EQ(page.PixelAt(10, 20), 0u);
    EXPECT_EQ(page.PixelAt(14, 24), 0u);
    EXPECT_EQ(page.PixelAt(15, 24), 0xFFFFFFu);
    EXPECT_EQ(page.PixelAt(9, 20), 0xFFFFFFu);
}

TEST_F(GdiPrintTest, DocumentCallsOutOfOrderFailAndLeaveNoJob) {
    AddPrinter("", kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    HDC dc = CreateDCA("WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO dot{};
    dot.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> black = {0, 0, 0, 0};
    DOCINFOW info = {20, u"Order", nullptr, nullptr, 0};
    // Names an output file, which StartDocW is expected to refuse as a bad parameter.
    DOCINFOW toFile = {20, u"Order", u"/tmp/out.prn", nullptr, 0};

    // Failures are checked as zero or less, because these calls report success with a positive
    // value.
    EXPECT_LE(StartPage(dc), 0);
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_LE(EndPage(dc), 0);
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_LE(StartDocW(dc, nullptr), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_LE(StartDocW(dc, &toFile), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

    ASSERT_GT(StartDocW(dc, &info), 0);
    // The refused second start leaves the first document open, so StartPage further down still
    // succeeds.
    EXPECT_LE(StartDocW(dc, &info), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterState);
    // Outside a page there is nothing to draw on.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, black.data(), &dot, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), kErrorNotSupported);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_LE(StartPage(dc), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterState);
    // Aborting is allowed with a page still open and closes the document as well, so the EndDoc
    // after it has nothing to end.
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_LE(EndDoc(dc), 0);

    // A document still open when the context is deleted is discarded.
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    // The deleted handle is refused by later calls too: StartDocW sets the invalid handle error,
    // and GetDeviceCaps returns 0.
    EXPECT_LE(StartDocW(dc, &info), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);

    std::vector<JobRecord> jobs;
    // Two documents were started, one aborted and one dropped with its context. Neither may leave
    // a job record behind.
    ASSERT_EQ(EnumJobRecords(kPrinter, &jobs), kErrorSuccess);
    EXPECT_TRUE(jobs.empty());

    // A memory context cannot take a document, and a printer context no bitmap.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_LE(StartDocW(memory, &info), 0);
    EXPECT_EQ(GetLastError(), kErrorNotSupported);
    DeleteDC(memory);
}

} // namespace
