// The function button's test page: the bitmap at the page's top-left corner, scaled from 300 dpi to the
// printer's resolution; no page at all when the bitmap does not load.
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

void SetResolution(const std::string& printer, int16_t dpi) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(platform::spooler::GetGlobalDevMode(printer, &bytes), 0u);
    ASSERT_GE(bytes.size(), sizeof(platform::DEVMODEW));
    platform::DEVMODEW mode;
    std::memcpy(&mode, bytes.data(), sizeof(mode));
    mode.dmFields |= platform::DM_PRINTQUALITY | platform::DM_YRESOLUTION;
    mode.dmPrintQuality = dpi;
    mode.dmYResolution = dpi;
    std::memcpy(bytes.data(), &mode, sizeof(mode));
    ASSERT_EQ(platform::spooler::SetGlobalDevMode(printer, bytes), 0u);
}

std::unique_ptr<SpecialButton01SheetUIManager> MakeTestPageButton(ActionHost& host) {
    QStringList names = {"FunctionID", "buttonTextID", "fctParam1", "fctParam2", "fctParam3", "fctParam4",
                         "fctParam5",  "fctParam6",    "fctParam7", "fctParam8", "fctParam9", "fctParam10"};
    QStringList values = {"2",   "Btn", "Title", "Error",  "DocName", "TestBitmap",
                          "100", "50",  "Wait",  "Button", "540",     "860"};
    host.resources.texts.insert("DocName", "Test page");
    return std::unique_ptr<SpecialButton01SheetUIManager>(
        dynamic_cast<SpecialButton01SheetUIManager*>(CreateSheetUIWidget(&host, "specialbutton01", &names, &values)));
}

TEST(SpecialButton01TestPage, TheBitmapFillsItsScaledCornerAtEachResolution) {
    QTemporaryDir dir;
    const QString bitmap = dir.filePath("test.bmp");
    QImage picture(20, 10, QImage::Format_RGB888);
    picture.fill(QColor(200, 0, 0));
    ASSERT_TRUE(picture.save(bitmap, "BMP"));
    for (const auto& [dpi, width, height] : {std::tuple<int16_t, int, int>{300, 100, 50}, {600, 200, 100}}) {
        kyvtest::TempMachineRoot root;
        actiontest::AddOfflinePrinter("Card Printer");
        SetResolution("Card Printer", dpi);
        ActionHost host;
        host.resources.images.insert("TestBitmap", bitmap);
        auto button = MakeTestPageButton(host);
        ASSERT_TRUE(button->Initialize());
        button->ButtonClicked();
        EXPECT_TRUE(host.interaction.shown.isEmpty()) << host.interaction.shown.join(';').toStdString();
        const auto jobs = actiontest::Jobs("Card Printer");
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs.front().document, "Test page");
        const QString pages =
            QString::fromStdString(platform::spooler::JobSpoolPath(jobs.front().id, jobs.front().datatype));
        const QImage page(pages + "/page-0001.bmp");
        ASSERT_FALSE(page.isNull()) << pages.toStdString();
        EXPECT_GT(page.width(), page.height()); // landscape
        const QColor red(200, 0, 0);
        EXPECT_EQ(page.pixelColor(0, 0), red) << dpi;
        EXPECT_EQ(page.pixelColor(width - 1, height - 1), red) << dpi;
        EXPECT_EQ(page.pixelColor(width, 0), QColor(Qt::white)) << dpi;
        EXPECT_EQ(page.pixelColor(0, height), QColor(Qt::white)) << dpi;
    }
}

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
