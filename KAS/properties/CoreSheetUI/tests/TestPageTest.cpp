// The function button's test page: the bitmap at the page's top-left corner, scaled from 300 dpi by the
// printer's resolution along each side; no page at all when the bitmap does not load.
#include "ActionTestSupport.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"

#include "platform/DevMode.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using actiontest::ActionHost;

// The printer's resolution across the page (the print quality) and down it.
void SetResolution(const std::string& printer, int16_t xDpi, int16_t yDpi) {
    // A failed ASSERT returns from this helper only; the failure is recorded, but the calling test
    // carries on with its next line.
    std::vector<uint8_t> bytes;
    ASSERT_EQ(platform::spooler::GetGlobalDevMode(printer, &bytes), 0u);
    // Guards the copy below, which would otherwise read past the end of a shorter buffer.
    ASSERT_GE(bytes.size(), sizeof(platform::DEVMODEW));
    platform::DEVMODEW mode;
    std::memcpy(&mode, bytes.data(), sizeof(mode));
    mode.dmFields |= platform::DM_PRINTQUALITY | platform::DM_YRESOLUTION;
    mode.dmPrintQuality = xDpi;
    mode.dmYResolution = yDpi;
    // Writes back only the leading structure, so whatever follows it in the buffer is kept as it
    // was read.
    std::memcpy(bytes.data(), &mode, sizeof(mode));
    ASSERT_EQ(platform::spooler::SetGlobalDevMode(printer, bytes), 0u);
}

// Names and values pair by index. "DocName" is a text key, resolved here to "Test page", which the
// test later finds as the job's document name. "TestBitmap" is an image key that both tests
// register on the host before calling this. The button is given the host's address, so the host is
// declared first and outlives it.
std::unique_ptr<SpecialButton01SheetUIManager> MakeTestPageButton(ActionHost& host) {
    QStringList names = {"FunctionID", "buttonTextID", "fctParam1", "fctParam2", "fctParam3", "fctParam4",
                         "fctParam5",  "fctParam6",    "fctParam7", "fctParam8", "fctParam9", "fctParam10"};
    QStringList values = {"2",   "Btn", "Title", "Error",  "DocName", "TestBitmap",
                          "100", "50",  "Wait",  "Button", "540",     "860"};
    host.resources.texts.insert("DocName", "Test page");
    return std::unique_ptr<SpecialButton01SheetUIManager>(dynamic_cast<SpecialButton01SheetUIManager*>(
        CreateSheetUIWidget(&host, "specialbutton01", &names, &values).release()));
}

TEST(SpecialButton01TestPage, TheBitmapFillsItsScaledCornerAtEachResolution) {
    QTemporaryDir dir;
    const QString bitmap = dir.filePath("test.bmp");
    QImage picture(20, 10, QImage::Format_RGB888);
    // A single flat colour survives any scaling unchanged, so the pixel checks can demand exact
    // equality.
    picture.fill(QColor(200, 0, 0));
    ASSERT_TRUE(picture.save(bitmap, "BMP"));
    // 100 x 50 dots at 300 dpi, each side scaled by the resolution along it; the landscape page (86.0 x 54.0 mm)
    // is 1016 x 638 dots at 300 dpi.
    const struct {
        int16_t xDpi;
        int16_t yDpi;
        int width;
        int height;
    } cases[] = {{300, 300, 100, 50}, {600, 600, 200, 100}, {300, 600, 100, 100}, {600, 300, 200, 50}};
    // The mixed cases would expose swapped axes: at 300 x 600 dpi the width stays 100 * 300 / 300
    // = 100 while the height becomes 50 * 600 / 300 = 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xDpi << " x " << c.yDpi << " dpi");
        kyvtest::TempMachineRoot root;
        actiontest::AddOfflinePrinter("Card Printer");
        SetResolution("Card Printer", c.xDpi, c.yDpi);
        ActionHost host;
        host.resources.images.insert("TestBitmap", bitmap);
        auto button = MakeTestPageButton(host);
        ASSERT_TRUE(button->Initialize());
        button->ButtonClicked();
        EXPECT_TRUE(host.interaction.shown.isEmpty()) << host.interaction.shown.join(';').toStdString();
        const auto jobs = actiontest::Jobs("Card Printer");
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs.front().document, "Test page");
        // The spool path of this job is a folder with one bitmap per page, read here directly; the
        // printer is offline, so the job stays in the queue.
        const QString pages =
            QString::fromStdString(platform::spooler::JobSpoolPath(jobs.front().id, jobs.front().datatype));
        const QImage page(pages + "/page-0001.bmp");
        ASSERT_FALSE(page.isNull()) << pages.toStdString();
        // At 600 x 600 dpi this expects 2032 x 1276 dots.
        EXPECT_EQ(page.width(), 1016 * c.xDpi / 300);
        EXPECT_EQ(page.height(), 638 * c.yDpi / 300);
        const QColor red(200, 0, 0);
        EXPECT_EQ(page.pixelColor(0, 0), red);
        // The last pixel inside and the first ones outside fix the edges exactly: at 600 x 600 dpi
        // (199, 99) is red, while (200, 0) and (0, 100) are white.
        EXPECT_EQ(page.pixelColor(c.width - 1, c.height - 1), red);
        EXPECT_EQ(page.pixelColor(c.width, 0), QColor(Qt::white));
        EXPECT_EQ(page.pixelColor(0, c.height), QColor(Qt::white));
    }
}

// The image key resolves, but to a path with no file behind it. The button therefore still
// initializes, and the failure shows only on the click, as one message and an empty queue.
TEST(SpecialButton01TestPage, AMissingBitmapPrintsNothingAndWarns) {
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    host.resources.images.insert("TestBitmap", "/nonexistent/test.bmp");
    auto button = MakeTestPageButton(host);
    ASSERT_TRUE(button->Initialize());
    button->ButtonClicked();
    EXPECT_TRUE(actiontest::Jobs("Card Printer").empty());
    EXPECT_EQ(host.interaction.shown.size(), 1);
}

} // namespace
